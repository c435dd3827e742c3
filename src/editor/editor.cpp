// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <algorithm>

#include "host/ascii.h"

namespace veskar {
namespace {

bool isWordChar(char c) {
  // Where char is signed, a byte above 127 would otherwise be negative.
  const auto code = static_cast<unsigned char>(c);
  return isLetter(code) || isDigit(code);
}

// The text length after typing count characters at the cursor.
std::size_t lengthAfterTyping(const EditLine& line, std::size_t count) {
  if (line.insertMode) return line.text.size() + count;
  // Overwriting grows the text only past its end: with 10 characters and the cursor at 8, typing 5
  // gives 13.
  return std::max(line.text.size(), line.cursor + count);
}

// Character-key rule for a run of characters already known to fit.
void typeFitting(EditLine& line, std::string_view chars) {
  if (line.insertMode) {
    line.text.insert(line.cursor, chars);
  } else {
    // The count stops at the end of the text, so characters beyond it are appended: "xy" typed at
    // 3 in "abcd" gives "abcxy".
    line.text.replace(line.cursor, std::min(chars.size(), line.text.size() - line.cursor), chars);
  }
  line.cursor += chars.size();
}

EditResult typeChars(EditLine& line, std::string_view chars) {
  EditResult r;
  // Tested before anything changes, so a refused run leaves text and cursor as they were. A full
  // line still takes overwriting within its 255 characters.
  if (lengthAfterTyping(line, chars.size()) > kMaxLineLength) {
    r.bell = true;
    return r;
  }
  typeFitting(line, chars);
  return r;
}

// A deletion never rings the bell: whatever there is to delete goes.
EditResult erase(EditLine& line, std::size_t from, std::size_t count) {
  // from must not lie past the end of the text, or std::string::erase throws; a count of 0 is
  // harmless.
  line.text.erase(from, count);
  return {};
}

// Moving the cursor, Ctrl-End, Esc, Enter and Ctrl-J switch insert mode off
// (before the action: Right at the end of the line types its blank in
// overwrite mode).
bool leavesInsertMode(EditAction action) {
  switch (action) {
    case EditAction::accept:
    case EditAction::left:
    case EditAction::right:
    case EditAction::home:
    case EditAction::end:
    case EditAction::wordLeft:
    case EditAction::wordRight:
    case EditAction::deleteToEnd:
    case EditAction::clearLine:
    case EditAction::lineFeed:
      return true;
    case EditAction::none:
    case EditAction::bell:
    case EditAction::typeChar:
    case EditAction::backspace:
    case EditAction::deleteChar:
    case EditAction::tab:
    case EditAction::toggleInsert:
    case EditAction::breakKey:
      break;
  }
  return false;
}

}  // namespace

// Needs the cursor between 0 and the text's length, and each action leaves it there; the erasing
// and typing helpers index the text by it unchecked.
EditResult applyAction(EditLine& line, EditAction action, char ch) {
  EditResult r;
  if (leavesInsertMode(action)) line.insertMode = false;
  switch (action) {
    case EditAction::none:
      return r;
    case EditAction::bell:
      r.bell = true;
      return r;
    case EditAction::typeChar:
      return typeChars(line, std::string_view(&ch, 1));
    case EditAction::accept:
      r.accepted = true;
      return r;
    case EditAction::left:
      if (line.cursor > 0) --line.cursor;
      return r;
    case EditAction::right:
      if (line.cursor < line.text.size()) {
        ++line.cursor;
        return r;
      }
      // Insert mode is already off here, so the blank is appended under the overwrite rule; at 255
      // characters it is refused with a bell.
      return typeChars(line, " ");
    case EditAction::home:
      line.cursor = 0;
      return r;
    case EditAction::end:
      line.cursor = line.text.size();
      return r;
    case EditAction::wordLeft: {
      // Back over separators, then over the word before them, to its first character: in "ab, cd"
      // from 6 to 4, then from 4 to 0.
      std::size_t p = line.cursor;
      while (p > 0 && !isWordChar(line.text[p - 1])) --p;
      while (p > 0 && isWordChar(line.text[p - 1])) --p;
      line.cursor = p;
      return r;
    }
    case EditAction::wordRight: {
      // Past the rest of the word, then the separators, to the next word's start: in "ab, cd" from
      // 0 to 4. Without a next word it stops at the end of the text.
      std::size_t p = line.cursor;
      while (p < line.text.size() && isWordChar(line.text[p])) ++p;
      while (p < line.text.size() && !isWordChar(line.text[p])) ++p;
      line.cursor = p;
      return r;
    }
    case EditAction::backspace:
      // At the start of the line there is nothing to the left, so the first character goes
      // instead, as with Delete; an empty line stays as it is.
      if (line.cursor == 0) return erase(line, 0, line.text.empty() ? 0 : 1);
      --line.cursor;
      return erase(line, line.cursor, 1);
    case EditAction::deleteChar:
      return erase(line, line.cursor, line.cursor < line.text.size() ? 1 : 0);
    case EditAction::deleteToEnd:
      return erase(line, line.cursor, line.text.size() - line.cursor);
    case EditAction::clearLine:
      line.cursor = 0;
      return erase(line, 0, line.text.size());
    case EditAction::tab: {
      // Up to the next multiple of 8, counted from the start of the text: 3 blanks from cursor 5,
      // 8 from cursor 8. In overwrite mode they replace the characters there.
      const std::size_t blanks = 8 - line.cursor % 8;
      return typeChars(line, std::string(blanks, ' '));
    }
    case EditAction::toggleInsert:
      line.insertMode = !line.insertMode;
      return r;
    case EditAction::lineFeed:
      return r;
    case EditAction::breakKey:
      // The text is kept, with the cursor after its last character.
      line.cursor = line.text.size();
      r.breakKey = true;
      return r;
  }
  return r;
}

EditResult typeBatch(EditLine& line, std::string_view chars) { return typeChars(line, chars); }

}  // namespace veskar
