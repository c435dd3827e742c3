// SPDX-License-Identifier: MIT
#include "editor/key_bindings.h"

#include <array>

#include "host/ascii.h"

namespace veskar {
namespace {

using A = EditAction;

// Codes 0 to 31: the control keys, typed at a terminal or read as bytes.
constexpr std::array<EditAction, 32> kControlKeys = {
    A::bell,          // 0   Ctrl-2
    A::typeChar,      // 1   Ctrl-A
    A::wordLeft,      // 2   Ctrl-B
    A::breakKey,      // 3   Ctrl-C
    A::typeChar,      // 4   Ctrl-D
    A::deleteToEnd,   // 5   Ctrl-E
    A::wordRight,     // 6   Ctrl-F
    A::bell,          // 7   Ctrl-G
    A::backspace,     // 8   Ctrl-H
    A::tab,           // 9   Tab
    A::lineFeed,      // 10  Ctrl-J
    A::home,          // 11  Ctrl-K
    A::bell,          // 12  Ctrl-L
    A::accept,        // 13  Enter
    A::end,           // 14  Ctrl-N
    A::typeChar,      // 15  Ctrl-O
    A::typeChar,      // 16  Ctrl-P
    A::typeChar,      // 17  Ctrl-Q
    A::toggleInsert,  // 18  Ctrl-R
    A::typeChar,      // 19  Ctrl-S
    A::none,          // 20  Ctrl-T: no function-key display row is offered
    A::clearLine,     // 21  Ctrl-U
    A::typeChar,      // 22  Ctrl-V
    A::typeChar,      // 23  Ctrl-W
    A::typeChar,      // 24  Ctrl-X
    A::typeChar,      // 25  Ctrl-Y
    A::typeChar,      // 26  Ctrl-Z
    A::clearLine,     // 27  Esc
    A::right,         // 28  Ctrl-\ (backslash)
    A::left,          // 29  Ctrl-]
    A::bell,          // 30  Ctrl-^
    A::bell,          // 31  Ctrl-_
};

// Named keys by modifier. The first column that applies counts: with Alt,
// else with Ctrl (Shift or not), else with Shift alone, else the key alone.
struct NamedBinding {
  KeyName name;
  EditAction alone;
  EditAction shift;
  EditAction ctrl;
  EditAction alt;
};

// clang-format off
constexpr NamedBinding kNamedKeys[] = {
    // name               alone            shift            ctrl            alt
    {KeyName::text,      A::typeChar,     A::typeChar,     A::typeChar,    A::none},
    {KeyName::backspace, A::backspace,    A::backspace,    A::none,        A::none},
    {KeyName::up,        A::bell,         A::bell,         A::none,        A::none},
    {KeyName::down,      A::bell,         A::bell,         A::none,        A::none},
    {KeyName::left,      A::left,         A::left,         A::wordLeft,    A::none},
    {KeyName::right,     A::right,        A::right,        A::wordRight,   A::none},
    {KeyName::home,      A::home,         A::home,         A::bell,        A::none},
    {KeyName::end,       A::end,          A::end,          A::deleteToEnd, A::none},
    {KeyName::insert,    A::toggleInsert, A::toggleInsert, A::none,        A::none},
    {KeyName::del,       A::deleteChar,   A::deleteChar,   A::none,        A::none},
    {KeyName::pageUp,    A::bell,         A::bell,         A::bell,        A::none},
    {KeyName::pageDown,  A::bell,         A::bell,         A::bell,        A::none},
    {KeyName::function,  A::none,         A::bell,         A::bell,        A::bell},
    {KeyName::shiftTab,  A::bell,         A::bell,         A::bell,        A::bell},
    // begin (keypad 5) and unknown: no row, no action
};
// clang-format on

// Alt with a one-byte key: the bell for a letter, a digit, "-" or "=".
bool bellsWithAlt(unsigned char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '='; }

}  // namespace

EditAction actionForByte(unsigned char code) {
  return code < kControlKeys.size() ? kControlKeys[code] : A::typeChar;
}

EditAction actionForKey(const Key& key) {
  if (key.name == KeyName::cursorReport) {
    if (key.row != 1) return A::none;
    const Key f3{KeyName::function, 3, modsFromParam(static_cast<int>(key.column))};
    return actionForKey(f3);
  }
  const bool alt = (key.mods & kAlt) != 0;
  if (key.name == KeyName::byte) {
    if (alt) return bellsWithAlt(key.code) ? A::bell : A::none;
    return actionForByte(key.code);
  }
  for (const NamedBinding& b : kNamedKeys) {
    if (b.name != key.name) continue;
    if (alt) return b.alt;
    if (key.mods & kCtrl) return b.ctrl;
    if (key.mods & kShift) return b.shift;
    return b.alone;
  }
  return A::none;
}

}  // namespace veskar
