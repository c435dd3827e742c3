// SPDX-License-Identifier: MIT
// The line editor's key model: any key sequence.
//
// Input: one key per byte, as redirected input delivers them (actionForByte),
// except 0xFE, the Delete key, which no byte stands for, and 0xFF, which
// types the next n % 20 bytes (n the byte after it) as one typed-ahead batch.
// Invariants after every key: the text holds at most 255 bytes and the cursor
// stands inside it or just past its end; a key that rings the bell changes
// nothing; each key does what its action says to the cursor, the text length
// and insert mode.
#include <algorithm>
#include <string>

#include "checks/check.h"
#include "editor/editor.h"
#include "editor/key_bindings.h"

namespace veskar::fuzz {
namespace {

// Plays the input as keys on one EditLine that lives through the whole run, and copies the line
// before each key so that checkKey can compare before with after. checkKey applies the rules
// common to all keys, then those of the action, and passes whatever types characters on to
// checkTyping. A broken rule is thrown as a Violation; the loop catches it, puts the key and the
// line it met in front, and throws it again for runChecked to return.
constexpr unsigned char kDeleteKey = 0xFE;
constexpr unsigned char kBatchKey = 0xFF;
// Used as a modulus, so a batch holds 0 to 19 bytes.
constexpr std::size_t kLongestBatch = 20;

bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// With at equal to the text's length, text[at] is the string's terminating null, no word
// character, so the answer is false. "ab cd" has starts at 0 and 3.
bool startsWord(const std::string& text, std::size_t at) {
  return isWordChar(text[at]) && (at == 0 || !isWordChar(text[at - 1]));
}

// False only means that nothing is demanded of insert mode here; toggleInsert has its own rule in
// checkKey.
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
    default:
      return false;
  }
}

void checkTyping(const EditLine& before, const EditLine& after, const EditResult& r, std::string_view chars) {
  // Overwriting lengthens the text only by what passes its end: 5 characters at cursor 8 of a
  // 10-byte text give 13 bytes, in insert mode 15.
  const std::size_t grown = before.insertMode ? before.text.size() + chars.size()
                                              : std::max(before.text.size(), before.cursor + chars.size());
  // A refused batch needs no further test: checkKey has already required that a key with the bell
  // left the line alone. A result of exactly kMaxLineLength still fits.
  if (grown > kMaxLineLength) {
    require(r.bell, "typing past 255 bytes was not refused with the bell");
    return;
  }
  require(!r.bell, "typing that fits rang the bell");
  require(after.text.size() == grown, "typing gave the wrong text length");
  require(after.cursor == before.cursor + chars.size(), "typing left the cursor elsewhere");
  require(after.text.compare(before.cursor, chars.size(), chars) == 0,
          "the typed characters are not at the cursor");
  if (before.insertMode) {
    // "X" typed at 1 in "abc" gives "aXbc": the tail from the new cursor, "bc", must equal the old
    // tail from the old cursor.
    require(after.text.compare(after.cursor, std::string::npos, before.text, before.cursor) == 0,
            "insert mode lost the text after the cursor");
  }
}

void checkKey(const EditLine& before, const EditLine& after, const EditResult& r, EditAction action,
              std::string_view typed) {
  // These two come first because the later checks index by the cursor: compare throws
  // std::out_of_range beyond the end, which runChecked does not catch.
  require(after.text.size() <= kMaxLineLength, "text longer than 255 bytes");
  require(after.cursor <= after.text.size(), "cursor outside the text");
  if (r.bell) {
    require(after.text == before.text && after.cursor == before.cursor,
            "a key answered by the bell changed the line");
  }
  if (leavesInsertMode(action)) require(!after.insertMode, "insert mode stayed on");
  switch (action) {
    case EditAction::typeChar:
    case EditAction::tab:
      checkTyping(before, after, r, typed);
      break;
    case EditAction::right:
      // At the end of the text Right types a blank, so it can lengthen the line or be refused with
      // the bell.
      if (before.cursor == before.text.size())
        checkTyping(before, after, r, " ");
      else
        require(after.cursor == before.cursor + 1 && after.text == before.text, "Right misplaced");
      break;
    case EditAction::accept:
      require(r.accepted && after.text == before.text, "Enter did not accept the text as it stood");
      break;
    case EditAction::breakKey:
      require(r.breakKey && after.cursor == after.text.size() && after.text == before.text,
              "a break key did not move the cursor to the end");
      break;
    case EditAction::toggleInsert:
      require(after.insertMode != before.insertMode, "Insert did not switch insert mode");
      break;
    case EditAction::clearLine:
      require(after.text.empty() && after.cursor == 0, "Esc left text behind");
      break;
    case EditAction::deleteToEnd:
      require(after.text == before.text.substr(0, before.cursor) && after.cursor == before.cursor,
              "Ctrl-End did not cut at the cursor");
      break;
    case EditAction::backspace:
    case EditAction::deleteChar: {
      // Backspace must remove a character from any text that is not empty, even with the cursor at
      // 0; Delete only when the cursor stands before the end.
      const bool removes =
          action == EditAction::backspace ? !before.text.empty() : before.cursor < before.text.size();
      require(after.text.size() + (removes ? 1 : 0) == before.text.size(),
              "a delete key removed other than one character");
      break;
    }
    case EditAction::none:
    case EditAction::bell:
    case EditAction::lineFeed:
      require(after.text == before.text && after.cursor == before.cursor, "a key without action moved");
      break;
    case EditAction::wordLeft:
      require(after.text == before.text && after.cursor <= before.cursor &&
                  (after.cursor == 0 || startsWord(after.text, after.cursor)),
              "Ctrl-Left did not stop at the start of a word or of the text");
      break;
    case EditAction::wordRight:
      // The cursor may stay where it was only at the end of the text; elsewhere it has to move
      // forward.
      require(after.text == before.text &&
                  (after.cursor == after.text.size() ||
                   (after.cursor > before.cursor && startsWord(after.text, after.cursor))),
              "Ctrl-Right did not stop at the start of the next word or at the end");
      break;
    case EditAction::left:
      require(after.text == before.text && after.cursor == (before.cursor == 0 ? 0 : before.cursor - 1),
              "Left misplaced");
      break;
    case EditAction::home:
    case EditAction::end:
      require(
          after.text == before.text && after.cursor == (action == EditAction::home ? 0 : after.text.size()),
          "Home or End misplaced");
      break;
  }
}

}  // namespace

CheckResult checkEditor(std::string_view input) {
  return runChecked([&] {
    EditLine line;
    for (std::size_t i = 0; i < input.size(); ++i) {
      const auto byte = static_cast<unsigned char>(input[i]);
      const EditLine before = line;
      // The failing key's position and line go before the message.
      auto inContext = [&](auto&& checkOne) {
        // After a batch, i already stands on the last byte the batch used, so the message gives
        // that position, with 255 as the byte.
        try {
          checkOne();
        } catch (const Violation& v) {
          fail("key " + std::to_string(i) + " (byte " + std::to_string(byte) + ") on " +
               quotedBytes(before.text) + " at " + std::to_string(before.cursor) + ": " + v.what);
        }
      };
      if (byte == kBatchKey) {
        if (i + 1 >= input.size()) break;
        const std::size_t count = static_cast<unsigned char>(input[++i]) % kLongestBatch;
        // substr cuts the count to what is left, hence i advances by chars.size(), not count. FF
        // 17 (hex) asks for 23 % 20 = 3 bytes.
        const std::string_view chars = input.substr(i + 1, count);
        i += chars.size();
        const EditResult r = typeBatch(line, chars);
        inContext([&] { checkKey(before, line, r, EditAction::typeChar, chars); });
        continue;
      }
      const EditAction action = byte == kDeleteKey ? EditAction::deleteChar : actionForByte(byte);
      const char ch = static_cast<char>(byte);
      const EditResult r = applyAction(line, action, ch);
      std::string typed(1, ch);
      // Tab is checked as typed blanks up to the next multiple of 8: 3 from cursor 5, a full 8
      // from cursor 8.
      if (action == EditAction::tab) typed.assign(8 - before.cursor % 8, ' ');
      inContext([&] { checkKey(before, line, r, action, typed); });
    }
  });
}

}  // namespace veskar::fuzz
