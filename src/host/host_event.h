// SPDX-License-Identifier: MIT
// What standard input delivers, as the host and the terminal report it and
// the line editor applies it.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace veskar {

struct InputEvent {
  enum class Kind : std::uint8_t {
    key,           // a key: its action and the character it types
    ctrlBreak,     // a break signal (SIGINT): Ctrl-Break, which has no key code
    endOfInput,    // standard input has ended
    resized,       // the terminal's size changed
    continued,     // the program was stopped and continued: the screen may differ
    timeout,       // nothing came within the time waited for
    cursorReport,  // the terminal's answer to a cursor position request: row, column
  };
  Kind kind = Kind::key;
  EditAction action = EditAction::none;
  char ch = 0;       // a key's character: the byte, or the console code
  unsigned row = 0;  // a cursor report's row and column, from 1
  unsigned column = 0;

  static constexpr InputEvent keyPress(EditAction action, char ch) { return {Kind::key, action, ch}; }
  static constexpr InputEvent of(Kind kind) { return {kind, EditAction::none, 0}; }
  static constexpr InputEvent cursorAt(unsigned row, unsigned column) {
    return {Kind::cursorReport, EditAction::none, 0, row, column};
  }

  bool operator==(const InputEvent&) const = default;
};

}  // namespace veskar
