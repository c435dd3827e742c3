// SPDX-License-Identifier: MIT
// The console's key events as the bytes xterm sends for the same keys, so
// that the key reader decodes them as it does a terminal's and every key
// acts as it does on Linux: arrows and the editing keys as CSI sequences,
// F1 to F4 as SS3 ones, modifiers as xterm's parameter (1 + Shift 1, Alt 2,
// Ctrl 4), Alt with a character as Esc and the character, characters in
// UTF-8. The console has already made the control codes of Ctrl with a
// letter (Ctrl-A is 1); Ctrl with a key that has none (Ctrl-2, Ctrl-- on
// some layouts) goes as xterm's modifyOtherKeys report of the key's
// character, which the decoder folds as it does xterm's.
//
// Key releases type nothing, but for the character that the console hands
// over when Alt is let go after a code typed on the keypad (Alt-1-3-0).
// AltGr (right Alt with left Ctrl) with a character is that character.
#pragma once

#include <string>

#include "win32/console_api.h"

namespace veskar {

class KeyEvents {
 public:
  // The bytes of one key event, each repeat of it; empty for one that types
  // nothing (a release, a modifier alone, the first half of a surrogate pair).
  std::string bytesOf(const ConsoleKey& key);

 private:
  std::string bytesOfOnce(const ConsoleKey& key);
  char16_t highSurrogate_ = 0;  // waiting for its second half
};

}  // namespace veskar
