// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <algorithm>

namespace veskar {
namespace {

bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The text length after typing count characters at the cursor.
std::size_t lengthAfterTyping(const EditLine& line, std::size_t count) {
  if (line.insertMode) return line.text.size() + count;
  return std::max(line.text.size(), line.cursor + count);
}

// Character-key rule for a run of characters already known to fit.
void typeFitting(EditLine& line, std::string_view chars) {
  if (line.insertMode) {
    line.text.insert(line.cursor, chars);
  } else {
    line.text.replace(line.cursor, std::min(chars.size(), line.text.size() - line.cursor), chars);
  }
  line.cursor += chars.size();
}

EditResult typeChars(EditLine& line, std::string_view chars) {
  EditResult r;
  if (lengthAfterTyping(line, chars.size()) > kMaxLineLength) {
    r.bell = true;
    return r;
  }
  typeFitting(line, chars);
  return r;
}

// A deletion never rings the bell: whatever there is to delete goes.
EditResult erase(EditLine& line, std::size_t from, std::size_t count) {
  line.text.erase(from, count);
  return {};
}

}  // namespace

EditResult applyAction(EditLine& line, EditAction action, char ch) {
  EditResult r;
  switch (action) {
    case EditAction::none:
      return r;
    case EditAction::bell:
      r.bell = true;
      return r;
    case EditAction::typeChar:
      return typeChars(line, std::string_view(&ch, 1));
    case EditAction::accept:
      line.insertMode = false;
      r.accepted = true;
      return r;
    case EditAction::left:
      line.insertMode = false;
      if (line.cursor > 0) --line.cursor;
      return r;
    case EditAction::right:
      line.insertMode = false;
      if (line.cursor < line.text.size()) {
        ++line.cursor;
        return r;
      }
      return typeChars(line, " ");
    case EditAction::home:
      line.insertMode = false;
      line.cursor = 0;
      return r;
    case EditAction::end:
      line.insertMode = false;
      line.cursor = line.text.size();
      return r;
    case EditAction::wordLeft: {
      line.insertMode = false;
      std::size_t p = line.cursor;
      while (p > 0 && !isWordChar(line.text[p - 1])) --p;
      while (p > 0 && isWordChar(line.text[p - 1])) --p;
      line.cursor = p;
      return r;
    }
    case EditAction::wordRight: {
      line.insertMode = false;
      std::size_t p = line.cursor;
      while (p < line.text.size() && isWordChar(line.text[p])) ++p;
      while (p < line.text.size() && !isWordChar(line.text[p])) ++p;
      line.cursor = p;
      return r;
    }
    case EditAction::backspace:
      if (line.cursor == 0) return erase(line, 0, line.text.empty() ? 0 : 1);
      --line.cursor;
      return erase(line, line.cursor, 1);
    case EditAction::deleteChar:
      return erase(line, line.cursor, line.cursor < line.text.size() ? 1 : 0);
    case EditAction::deleteToEnd:
      line.insertMode = false;
      return erase(line, line.cursor, line.text.size() - line.cursor);
    case EditAction::clearLine:
      line.insertMode = false;
      line.cursor = 0;
      return erase(line, 0, line.text.size());
    case EditAction::tab: {
      const std::size_t blanks = 8 - line.cursor % 8;
      return typeChars(line, std::string(blanks, ' '));
    }
    case EditAction::toggleInsert:
      line.insertMode = !line.insertMode;
      return r;
    case EditAction::lineFeed:
      line.insertMode = false;
      return r;
    case EditAction::breakKey:
      line.cursor = line.text.size();
      r.breakKey = true;
      return r;
  }
  return r;
}

EditResult typeBatch(EditLine& line, std::string_view chars) { return typeChars(line, chars); }

}  // namespace veskar
