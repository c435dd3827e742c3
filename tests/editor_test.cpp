// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskar {
namespace {

// Drives the line editor's state directly, without a console: a line of text, a cursor and an
// insert flag go through applyAction one key at a time, or through typeBatch for several
// characters at once. Most cases are rows of a table, each giving the state before, the keys and
// the state wanted after. Accepting a line and typing a batch have tests of their own, as the
// table has no column for the accepted flag and its keys are single actions. The limit of 255
// characters is tested from both sides.
struct Step {
  EditAction action;
  char ch = 0;
};

// One row of the table. The fields are filled by position, so a new field or a changed order means
// editing the rows too; cursor values count characters from 0, and a cursor equal to the text's
// length stands just past the end.
struct EditCase {
  const char* name;
  std::string text;    // text before the keys
  std::size_t cursor;  // cursor before the keys
  bool insertMode;
  std::vector<Step> keys;
  std::string wantText;
  std::size_t wantCursor;
  bool wantInsert;
  bool wantBell;  // of the last key
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class KeyActions : public ::testing::TestWithParam<EditCase> {};

TEST_P(KeyActions, GiveTextCursorAndMode) {
  const EditCase& c = GetParam();
  EditLine line{c.text, c.cursor, c.insertMode};
  EditResult last;
  // The keys share one line, so each acts on the state left by the one before, while last is
  // overwritten each time: a bell from an earlier key would go unnoticed.
  // InsertThenLeftTurnsInsertOff shows the chaining: insert goes on, left moves the cursor from 2
  // to 1 and turns insert off, so Z replaces b and gives "aZc" with the cursor at 2.
  for (const Step& s : c.keys) last = applyAction(line, s.action, s.ch);
  EXPECT_EQ(line.text, c.wantText);
  EXPECT_EQ(line.cursor, c.wantCursor);
  EXPECT_EQ(line.insertMode, c.wantInsert);
  EXPECT_EQ(last.bell, c.wantBell);
}

using A = EditAction;
const std::string k255(255, 'x');
const std::string k254(254, 'x');

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits. Tab fills up to the next multiple of 8: from cursor 3 that is 5 blanks, written over the
// text or inserted according to the mode. From 250 it would be 6 blanks, and inserting them into
// 254 characters would make 260, so the key is refused with text, cursor and mode unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyActions,
    ::testing::Values(
        EditCase{"TypeAtEndExtends", "ab", 2, false, {{A::typeChar, 'c'}}, "abc", 3, false, false},
        EditCase{"OverwriteReplaces", "abc", 1, false, {{A::typeChar, 'X'}}, "aXc", 2, false, false},
        EditCase{"InsertInserts", "abc", 1, true, {{A::typeChar, 'X'}}, "aXbc", 2, true, false},
        EditCase{"The255thCharFits", k254, 254, false, {{A::typeChar, 'x'}}, k255, 255, false, false},
        EditCase{"The256thCharIsRefused", k255, 255, false, {{A::typeChar, 'y'}}, k255, 255, false, true},
        EditCase{"InsertAt255IsRefused", k255, 3, true, {{A::typeChar, 'y'}}, k255, 3, true, true},
        EditCase{
            "OverwriteAt255StillWorks", k255, 0, false, {{A::typeChar, 'y'}}, "y" + k254, 1, false, false},
        EditCase{"LeftAtZeroStays", "ab", 0, false, {{A::left}}, "ab", 0, false, false},
        EditCase{"InsertThenLeftTurnsInsertOff",
                 "abc",
                 2,
                 false,
                 {{A::toggleInsert}, {A::left}, {A::typeChar, 'Z'}},
                 "aZc",
                 2,
                 false,
                 false},
        EditCase{"RightMoves", "abc", 1, true, {{A::right}}, "abc", 2, false, false},
        EditCase{"RightAtEndTypesBlank", "ab", 2, false, {{A::right}}, "ab ", 3, false, false},
        EditCase{"RightAtEndOf255Bells", k255, 255, false, {{A::right}}, k255, 255, false, true},
        EditCase{"HomeAndEnd", "abc", 1, true, {{A::end}}, "abc", 3, false, false},
        EditCase{"Home", "abc", 2, true, {{A::home}}, "abc", 0, false, false},
        EditCase{"WordLeftToStartOfPreviousWord",
                 "ab, cd ef",
                 7,
                 false,
                 {{A::wordLeft}},
                 "ab, cd ef",
                 4,
                 false,
                 false},
        EditCase{"WordLeftFromInsideWord", "abc def", 6, false, {{A::wordLeft}}, "abc def", 4, false, false},
        EditCase{"WordLeftToZero", "  ab", 2, false, {{A::wordLeft}}, "  ab", 0, false, false},
        EditCase{"WordRightToNextWord", "ab, cd", 1, false, {{A::wordRight}}, "ab, cd", 4, false, false},
        EditCase{"WordRightToEnd", "ab,, ", 0, false, {{A::wordRight}}, "ab,, ", 5, false, false},
        EditCase{"BackspaceDeletesLeft", "abc", 2, true, {{A::backspace}}, "ac", 1, true, false},
        EditCase{
            "BackspaceAtZeroDeletesUnderCursor", "abc", 0, false, {{A::backspace}}, "bc", 0, false, false},
        EditCase{"BackspaceOnEmptyDoesNothing", "", 0, false, {{A::backspace}}, "", 0, false, false},
        EditCase{"DeleteUnderCursor", "abc", 1, true, {{A::deleteChar}}, "ac", 1, true, false},
        EditCase{"DeleteAtEndDoesNothing", "abc", 3, false, {{A::deleteChar}}, "abc", 3, false, false},
        EditCase{"DeleteToEnd", "abcdef", 2, true, {{A::deleteToEnd}}, "ab", 2, false, false},
        EditCase{"EscClearsAll", "abcdef", 4, true, {{A::clearLine}}, "", 0, false, false},
        EditCase{"TabFromZeroIsEightBlanks", "", 0, false, {{A::tab}}, "        ", 8, false, false},
        EditCase{"TabAt3OverwritesFive", "abcdefghij", 3, false, {{A::tab}}, "abc     ij", 8, false, false},
        EditCase{"TabAt3InsertsFive", "abcd", 3, true, {{A::tab}}, "abc     d", 8, true, false},
        EditCase{"TabPast255RefusedWhole", k254, 250, true, {{A::tab}}, k254, 250, true, true},
        EditCase{"InsertToggles", "a", 0, true, {{A::toggleInsert}}, "a", 0, false, false},
        EditCase{"LineFeedTurnsInsertOff", "a", 0, true, {{A::lineFeed}}, "a", 0, false, false},
        EditCase{"BellKeyChangesNothing", "ab", 1, true, {{A::bell}}, "ab", 1, true, true},
        EditCase{"NoneKeyChangesNothing", "ab", 1, true, {{A::none}}, "ab", 1, true, false},
        EditCase{"BreakMovesCursorToEnd", "abc", 1, false, {{A::breakKey}}, "abc", 3, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts in insert mode with the cursor inside the text, so that a cursor moved to either end or a
// mode left on would show.
TEST(KeyActions, AcceptTurnsInsertOffAndKeepsCursor) {
  EditLine line{"abc", 1, true};
  const EditResult r = applyAction(line, EditAction::accept);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(line.cursor, 1u);
  EXPECT_FALSE(line.insertMode);
}

// 250 + 5 characters fill the line to exactly 255 without a bell. With the cursor then set back to
// 254, "ab" would overwrite the last character and need a 256th place for b; the unchanged text
// shows that a was not typed either.
TEST(TypedAheadBatch, GoesInWholeOrIsRefusedWithOneBell) {
  EditLine line{std::string(250, 'x'), 250, false};
  EXPECT_FALSE(typeBatch(line, "12345").bell);
  EXPECT_EQ(line.text.size(), 255u);
  line.cursor = 254;
  const EditResult r = typeBatch(line, "ab");
  EXPECT_TRUE(r.bell);
  EXPECT_EQ(line.text, std::string(250, 'x') + "12345");
}

}  // namespace
}  // namespace veskar
