// SPDX-License-Identifier: MIT
// The line editor's key model: one line of at most 255 bytes, a cursor and an
// insert-mode flag, and every key action as a pure operation on them. Which
// key stands for which action is key_bindings.h's business; the display and
// the key sources (redirected bytes, terminal keys) sit on top.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veskar {

inline constexpr std::size_t kMaxLineLength = 255;

enum class EditAction {
  none,      // no action at all (F1 to F12, unknown keys)
  bell,      // answered by the bell only (Up, Down, PgUp, Alt-letter, ...)
  typeChar,  // the key's character goes into the text
  accept,    // Enter
  left,
  right,  // at the end of the text it types a blank
  home,
  end,
  wordLeft,
  wordRight,
  backspace,
  deleteChar,   // Delete
  deleteToEnd,  // Ctrl-End
  clearLine,    // Esc
  tab,
  toggleInsert,  // Insert
  lineFeed,      // Ctrl-J: nothing but insert mode off
  breakKey,      // Ctrl-C, Ctrl-Break
};

struct EditLine {
  std::string text;
  std::size_t cursor = 0;
  bool insertMode = false;
};

struct EditResult {
  bool bell = false;
  bool accepted = false;
  bool breakKey = false;
};

// Applies one key. ch is the character for typeChar.
EditResult applyAction(EditLine& line, EditAction action, char ch = 0);

// Typed-ahead characters put into the text together: refused whole, with one
// bell, when they would make the text longer than 255.
EditResult typeBatch(EditLine& line, std::string_view chars);

}  // namespace veskar
