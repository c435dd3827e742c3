// SPDX-License-Identifier: MIT
// Terminal keys: the bytes a terminal sends for one key press, decoded into
// a key (what each key does is in key_bindings.h).
//
// Terminals send most editing keys as escape sequences, Alt with a key as ESC
// and the key, and Backspace as DEL; the sequences accepted are listed at the
// top of key_decoder.cpp. A lone Esc looks like the start of a sequence: only
// a pause after it (the caller's timeout) tells it apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veskar {

// How long a key's bytes may straggle: an Esc not followed by the rest of a
// sequence within this time is the Esc key.
inline constexpr int kEscTimeoutMs = 100;

enum class KeyName : std::uint8_t {
  byte,       // one byte as typed: a character, or a control key by its code
  text,       // a multibyte UTF-8 character, as the console code showing it
  backspace,  // the Backspace key (DEL, 127, on a terminal)
  up,
  down,
  left,
  right,
  home,
  end,
  insert,
  del,
  pageUp,
  pageDown,
  begin,     // keypad 5
  function,  // F1 to F12 (code is the number), or a higher one
  shiftTab,
  cursorReport,  // the terminal's cursor position report, CSI row ; column R
  // The terminal's answers about itself, never keys: row and column hold
  // the numbers (see key_decoder.cpp).
  deviceAttributes,  // code '?' primary, '>' secondary: row, column its first two parameters
  modeReport,        // a mode's state: code '?' (DECRQM) or '>' (xterm's key options), row the mode,
                     // column its value
  statusReport,      // a setting's state: code 1 valid; column 1 with row the cursor style
  versionReport,     // the terminal's name and version: row its TerminalProduct
  unknown,           // a complete sequence that means no key of ours
};

inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;

struct Key {
  KeyName name = KeyName::unknown;
  unsigned char code = 0;  // byte, text: the console code; function: the number
  std::uint8_t mods = 0;   // kShift | kAlt | kCtrl
  unsigned row = 0;        // cursorReport: the row and column, from 1
  unsigned column = 0;

  bool operator==(const Key&) const = default;
};

enum class DecodeStatus {
  key,        // a whole key: key, length bytes
  needMore,   // the bytes begin a key that needs more of them
  swallowed,  // length bytes of a sequence without meaning, dropped whole
};

struct Decoded {
  DecodeStatus status = DecodeStatus::needMore;
  Key key;
  std::size_t length = 0;
};

// Decodes the key at the start of bytes. final: no further byte follows in
// time (the Esc timeout has passed), so a prefix is taken as what it is: a
// lone ESC is the Esc key, ESC and one byte is Alt with that byte, a longer
// broken sequence is swallowed. utf8: the terminal sends UTF-8, so bytes of
// 128 and above form multibyte characters; otherwise each is a character.
Decoded decodeKey(std::string_view bytes, bool final, bool utf8);

// The modifiers of xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4,
// Meta 8, taken as Alt); none below 2.
std::uint8_t modsFromParam(int param);

// Whether the key is one of the terminal's answers about itself.
inline bool isTerminalAnswer(const Key& key) {
  return key.name == KeyName::cursorReport || key.name == KeyName::deviceAttributes ||
         key.name == KeyName::modeReport || key.name == KeyName::statusReport ||
         key.name == KeyName::versionReport;
}

}  // namespace veskar
