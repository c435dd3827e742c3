// SPDX-License-Identifier: MIT
#include "editor/display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "support/vterm_screen.h"

namespace veskar {
namespace {

// The bytes of one redraw: the display has shown the line in state `before`
// (the earlier redraws are not checked), then shows `after`.
struct RedrawCase {
  const char* name;
  unsigned width;
  std::size_t start;
  EditLine before;
  EditLine after;
  std::string want;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class Redraw : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(Redraw, SendsTheseBytes) {
  const RedrawCase& c = GetParam();
  LineDisplay display(c.width, c.start, DisplayStyle{});
  display.open();
  display.update(c.before);
  EXPECT_EQ(display.update(c.after), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Redraw,
    ::testing::Values(
        RedrawCase{"EchoAtTheCursor", 80, 14, {"1,", 2}, {"1,2", 3}, "2"},
        RedrawCase{"InsertRedrawsTheRestAndReturns", 80, 14, {"13", 1, true}, {"123", 2, true}, "23\x1b[1D"},
        RedrawCase{"OverwriteSameCharMovesOnly", 80, 0, {"abc", 0}, {"abc", 1}, "\x1b[1C"},
        RedrawCase{"BackspaceBlanksTheFreedCell", 80, 14, {"123", 3}, {"12", 2}, "\x1b[1D \x1b[1D"},
        RedrawCase{"DeleteInTheMiddle", 80, 0, {"abcd", 1}, {"acd", 1}, "cd \x1b[3D"},
        RedrawCase{"EscBlanksAllAndReturnsToStart", 80, 14, {"abc", 3}, {"", 0}, "\x1b[3D   \x1b[3D"},
        RedrawCase{"HomeToColumnOne", 80, 0, {"abc", 3}, {"abc", 0}, "\r"},
        RedrawCase{"WrapLeavesThePendingWrapOnTheNextRow", 10, 8, {"", 0}, {"ab", 2}, "ab \x1b[1D"},
        RedrawCase{"InsertPastTheEdgeWrapsTheRest", 10, 8, {"a", 1}, {"abcd", 2, true}, "\x1b[1 qbcd\r"},
        RedrawCase{"UpAcrossRows", 10, 8, {"abcd", 4}, {"abcd", 0}, "\x1b[1A\x1b[6C"},
        RedrawCase{"DownAcrossRows", 10, 8, {"abcd", 0}, {"abcd", 4}, "\r\n\x1b[2C"},
        RedrawCase{"LeftFromTheNextRowToTheLastColumn", 10, 8, {"ab", 2}, {"ab", 1}, "\x1b[1A\x1b[9C"},
        RedrawCase{"ControlCodeAsItsSymbol", 80, 0, {"", 0}, {"\x01", 1}, "\xe2\x98\xba"},
        RedrawCase{"HighCodeAsItsSymbol", 80, 0, {"", 0}, {"\x82", 1}, "\xc3\xa9"},
        RedrawCase{"InsertModeShape", 80, 0, {"a", 1}, {"a", 1, true}, "\x1b[1 q"},
        RedrawCase{"OverwriteModeShape", 80, 0, {"ab", 2, true}, {"ab", 1}, "\x1b[3 q\x1b[1D"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineDisplay, OpenShowsTheOverwriteCursor) {
  LineDisplay display(80, 14, DisplayStyle{});
  EXPECT_EQ(display.open(), "\x1b[3 q\x1b[?25h");
  EXPECT_EQ(display.close(), "\x1b[?25l");
}

TEST(LineDisplay, PromptEndingAtTheRightEdgeStartsTheLineOnTheNextRow) {
  LineDisplay display(80, 80, DisplayStyle{});
  EXPECT_EQ(display.open(), "\x1b[3 q\x1b[?25h \x1b[1D");
}

TEST(LineDisplay, BellsComeFirstInTheSameRedraw) {
  LineDisplay display(80, 0, DisplayStyle{});
  display.open();
  EXPECT_EQ(display.update({"a", 1}, 2), "\a\aa");
}

TEST(LineDisplay, LinuxConsoleShapesAndPlainCharacters) {
  LineDisplay display(80, 0, DisplayStyle{false, CursorStyle::linuxConsole});
  EXPECT_EQ(display.open(), "\x1b[?2c\x1b[?25h");
  EXPECT_EQ(display.update({"\x01\x82", 2, true}), "\x1b[?4c?\x82");
  EXPECT_EQ(restoreCursorSequence(CursorStyle::linuxConsole), "\x1b[?0c\x1b[?25h");
  EXPECT_EQ(restoreCursorSequence(CursorStyle::xterm), "\x1b[0 q\x1b[?25h");
}

TEST(LineDisplay, RepaintDrawsPromptAndLineFromColumnOne) {
  LineDisplay display(80, 14, DisplayStyle{});
  display.open();
  display.update({"1,2", 3});
  EXPECT_EQ(display.repaint("ENTER A,B,C ? ", {"1,2", 1}), "\rENTER A,B,C ? 1,2\x1b[3 q\x1b[?25h\x1b[2D");
}

// What the terminal itself does at a resize, and what the display knows of
// it beforehand. A row of earlier output stands above the prompt.
struct ResizeCase {
  const char* name;
  unsigned from, to;
  std::size_t length;  // of the text, the cursor at its end
  Reflow terminal;     // keepsRows (xterm), rewraps (tmux) or toLineStart (konsole)
  Reflow known = Reflow::unknown;
  // The line drawn from its first row; else from the cursor's row, which
  // leaves a stale copy of the rows above it.
  bool exact = true;
  const char* prompt = "ENTER A,B,C ? ";
};

constexpr const char* kQuestion = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
constexpr const char* kEarlier = "EARLIER OUTPUT";

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeOnATerminal : public ::testing::TestWithParam<ResizeCase> {};

// The terminal after its own change to the new width, asked where its cursor
// stands: the line is drawn afresh at the new width with nothing left over
// below, and the row of earlier output is never erased.
TEST_P(ResizeOnATerminal, DrawsTheLineAfreshAndKeepsEarlierOutput) {
  const ResizeCase& c = GetParam();
  const std::string prompt = c.prompt;
  const EditLine line{std::string(c.length, 'x'), c.length};
  const std::string all = prompt + line.text;
  const std::size_t end = all.size();
  constexpr int kRows = 10;
  LineDisplay display(c.from, prompt.size(), DisplayStyle{});
  std::string drawn = display.open();
  drawn += display.update(line);
  const std::string before = std::string(kEarlier) + "\r\n" + prompt;
  test::VtermScreen screen(kRows, static_cast<int>(c.terminal == Reflow::keepsRows ? c.from : c.to), before);
  const std::size_t clamped = std::min<std::size_t>(end % c.from, c.to - 1);
  switch (c.terminal) {
    case Reflow::keepsRows:
      screen.feed(drawn);
      screen.resize(kRows, static_cast<int>(c.to));
      break;
    case Reflow::rewraps:
      // The whole screen line at the new width.
      screen.feed(line.text);
      break;
    default:
      // The line's first row, cut at the old width, the cursor on it.
      screen.feed(all.substr(prompt.size(), std::min<std::size_t>(c.from, c.to) - prompt.size()) + "\r");
      if (clamped > 0) screen.feed("\x1b[" + std::to_string(clamped) + "C");
      break;
  }
  const unsigned column = static_cast<unsigned>(screen.cursorCol()) + 1;
  Reflow reflow = c.known;
  screen.feed(display.resize(c.to, line, column, prompt, reflow));
  // A rewrap is learnt where only it fits the column and nothing was known.
  const bool onlyRewrapFits = column == end % c.to + 1 && column != clamped + 1;
  EXPECT_EQ(reflow, c.known == Reflow::unknown && onlyRewrapFits ? Reflow::rewraps : c.known);
  EXPECT_EQ(screen.row(0), kEarlier) << screen.dump();
  const int lastRow = screen.cursorRow() - static_cast<int>(end / c.to) + static_cast<int>((end - 1) / c.to);
  const int first = screen.cursorRow() - static_cast<int>(end / c.to);
  if (c.exact) {
    EXPECT_EQ(first, 1) << screen.dump();
  }
  EXPECT_GE(first, 1) << screen.dump();
  for (std::size_t r = 0; r * c.to < all.size(); ++r) {
    EXPECT_EQ(screen.row(first + static_cast<int>(r)), all.substr(r * c.to, c.to)) << r << "\n"
                                                                                   << screen.dump();
  }
  for (int r = lastRow + 1; r < kRows; ++r) EXPECT_EQ(screen.row(r), "") << screen.dump();
  EXPECT_EQ(screen.cursorCol(), static_cast<int>(end % c.to));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ResizeOnATerminal,
    ::testing::Values(
        // The cursor's column tells a rewrap from the others.
        ResizeCase{"NarrowerKeepingRows", 80, 40, 30, Reflow::keepsRows},
        ResizeCase{"NarrowerRewrapping", 80, 40, 30, Reflow::rewraps},
        ResizeCase{"WiderRewrapping", 40, 80, 50, Reflow::rewraps},
        ResizeCase{"OneRowToThreeKeepingRows", 80, 20, 40, Reflow::keepsRows},
        // Kept rows are taken as kept only where the kind says so: the column
        // is the same where the cursor went to the line's first row.
        ResizeCase{"WiderKeepingRowsAsKnown", 40, 80, 50, Reflow::keepsRows, Reflow::keepsRows},
        ResizeCase{"WiderKeepingRowsNothingKnown", 40, 80, 50, Reflow::keepsRows, Reflow::unknown, false},
        ResizeCase{"ThreeRowsToTwoKeepingRowsAsKnown", 30, 45, 65, Reflow::keepsRows, Reflow::keepsRows},
        ResizeCase{"WiderToLineStart", 40, 80, 50, Reflow::toLineStart, Reflow::toLineStart},
        ResizeCase{"WiderToLineStartNothingKnown", 40, 80, 50, Reflow::toLineStart},
        ResizeCase{"NarrowerToLineStart", 80, 40, 75, Reflow::toLineStart, Reflow::toLineStart},
        // The cursor on the second row at 80 and in column 15 at 40 either
        // way (and back): what was known decides, else the line is drawn
        // from the cursor's row.
        ResizeCase{"EitherWayRewrappingNothingKnown", 80, 40, 80, Reflow::rewraps, Reflow::unknown, false},
        ResizeCase{"EitherWayRewrappingAsKnown", 80, 40, 80, Reflow::rewraps, Reflow::rewraps},
        ResizeCase{"EitherWayKeepingRowsAsKnown", 80, 40, 80, Reflow::keepsRows, Reflow::keepsRows},
        ResizeCase{"EitherWayKeepingRowsNothingKnown", 80, 40, 80, Reflow::keepsRows, Reflow::unknown, false},
        ResizeCase{"EitherWayToLineStartNothingKnown", 80, 40, 80, Reflow::toLineStart},
        ResizeCase{"WiderEitherWayRewrappingNothingKnown", 40, 80, 80, Reflow::rewraps, Reflow::unknown,
                   false},
        ResizeCase{"WiderEitherWayKeepingRowsAsKnown", 40, 80, 80, Reflow::keepsRows, Reflow::keepsRows},
        // A kind taken wrongly, shown by the column: nothing is erased.
        ResizeCase{"RewrapTakenAsKeepingRows", 80, 40, 30, Reflow::rewraps, Reflow::keepsRows},
        ResizeCase{"KeepingRowsTakenAsRewrapping", 40, 80, 50, Reflow::keepsRows, Reflow::rewraps, false},
        // A prompt longer than the new width is drawn again whole.
        ResizeCase{"LongPromptNarrowerKeepingRows", 80, 40, 1, Reflow::keepsRows, Reflow::unknown, true,
                   kQuestion},
        ResizeCase{"LongPromptNarrowerRewrapping", 80, 40, 1, Reflow::rewraps, Reflow::unknown, true,
                   kQuestion},
        ResizeCase{"LongPromptWiderKeepingRows", 40, 80, 1, Reflow::keepsRows, Reflow::keepsRows, true,
                   kQuestion},
        ResizeCase{"LongPromptWiderRewrapping", 40, 80, 1, Reflow::rewraps, Reflow::unknown, true, kQuestion},
        ResizeCase{"LongPromptWiderToLineStart", 40, 80, 1, Reflow::toLineStart, Reflow::toLineStart, true,
                   kQuestion}),
    [](const auto& info) { return std::string(info.param.name); });

// Narrower than the prompt and back, on a terminal that keeps its rows: the
// prompt and the answer end on one row again, the rows below blank.
TEST(LineDisplay, NarrowerThanThePromptAndBackShowsItOnOneRow) {
  const std::string prompt = kQuestion;
  const EditLine line{"Y", 1};
  LineDisplay display(80, prompt.size(), DisplayStyle{});
  test::VtermScreen screen(8, 80, "\r\n" + prompt);
  screen.feed(display.open());
  screen.feed(display.update(line));
  Reflow reflow = Reflow::keepsRows;
  for (const unsigned width : {40u, 80u}) {
    screen.resize(8, static_cast<int>(width));
    screen.feed(display.resize(width, line, static_cast<unsigned>(screen.cursorCol()) + 1, prompt, reflow));
  }
  EXPECT_EQ(screen.row(1), prompt + "Y") << screen.dump();
  for (int r = 2; r < 8; ++r) EXPECT_EQ(screen.row(r), "") << screen.dump();
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorCol(), static_cast<int>(prompt.size()) + 1);
}

// Continued without a stop: the cursor is where it was left, and the line is
// drawn again from its first row, over the part of a wrapped prompt there.
TEST(LineDisplay, RepaintWithTheCursorWhereItWasKeepsTheScreen) {
  const std::string prompt = "2 = 1 + OUTPUT TO PRINTER ? ";  // wraps at 20
  const EditLine line{std::string(15, 'x'), 15};
  LineDisplay display(20, prompt.size(), DisplayStyle{});
  test::VtermScreen screen(6, 20, prompt);
  screen.feed(display.open());
  screen.feed(display.update(line));
  const std::string before = screen.dump();
  screen.feed(display.repaint(prompt, line, static_cast<unsigned>(screen.cursorCol()) + 1));
  EXPECT_EQ(screen.dump(), before);
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorCol(), 3);
}

// Without an answer the kind decides; of no known kind, the line is drawn
// from the cursor's row.
TEST(LineDisplay, ResizeWithoutAnAnswer) {
  // 30 characters after a 14-column prompt: one row at 80 columns, two at
  // 40, where a rewrapping terminal has put the cursor on the second row.
  const EditLine line{std::string(30, 'x'), 30};
  const std::string redrawn = "ENTER A,B,C ? " + std::string(30, 'x') + "\x1b[3 q\x1b[?25h";
  for (const auto& [known, up] : {std::pair{Reflow::rewraps, "\x1b[1A"}, std::pair{Reflow::unknown, ""}}) {
    LineDisplay display(80, 14, DisplayStyle{});
    display.open();
    display.update(line);
    Reflow reflow = known;
    EXPECT_EQ(display.resize(40, line, std::nullopt, "ENTER A,B,C ? ", reflow),
              std::string(up) + "\r\x1b[J" + redrawn);
  }
}

// The display's bytes fed to a real emulator must give the screen a line
// editor shows: the prompt, the text from the start position wrapped at the
// right edge, every cell past the text blank, and the cursor on the cell of
// its text position (column 1 of the next row when that is past the last
// column). Random edits on small widths cross row ends in every way; the
// line starts on the bottom row, so its growth scrolls the screen.
TEST(LineDisplayOnAnEmulator, RandomEditsKeepTheScreenInStep) {
  std::mt19937 rng(12345);
  const EditAction actions[] = {EditAction::typeChar,    EditAction::typeChar,  EditAction::typeChar,
                                EditAction::left,        EditAction::right,     EditAction::home,
                                EditAction::end,         EditAction::backspace, EditAction::deleteChar,
                                EditAction::deleteToEnd, EditAction::tab,       EditAction::toggleInsert,
                                EditAction::wordLeft,    EditAction::wordRight};
  struct Geometry {
    int width;
    std::size_t start;
  };
  for (const Geometry g : {Geometry{7, 0}, Geometry{7, 3}, Geometry{7, 6}, Geometry{7, 7}, Geometry{10, 12},
                           Geometry{80, 14}, Geometry{80, 79}}) {
    const int rows = static_cast<int>((g.start + kMaxLineLength + 1) / g.width) + 2;
    test::VtermScreen screen(rows, g.width);
    // The prompt: g.start characters written at the bottom row.
    const std::string prompt(g.start, 'P');
    screen.feed(std::string(rows - 1, '\n') + prompt);
    LineDisplay display(g.width, g.start, DisplayStyle{});
    screen.feed(display.open());
    EditLine line;
    for (int step = 0; step < 600; ++step) {
      const EditAction a = actions[rng() % std::size(actions)];
      // Bursts of typing fill the line up to its limit now and then.
      const int repeat = a == EditAction::typeChar && rng() % 8 == 0 ? 60 : 1;
      for (int i = 0; i < repeat; ++i) applyAction(line, a, static_cast<char>('a' + rng() % 26));
      screen.feed(display.update(line));
      // The prompt started on the bottom row; each scroll took it one up.
      const int top = screen.rows() - 1 - screen.scrolled;
      std::string expected = prompt + line.text;
      const std::size_t cells = ((g.start + kMaxLineLength) / g.width + 1) * g.width;
      expected.resize(cells, ' ');
      for (std::size_t r = 0; r * g.width < cells; ++r) {
        const int row = top + static_cast<int>(r);
        if (row < 0 || row >= screen.rows()) continue;
        ASSERT_EQ(screen.cells(row), expected.substr(r * g.width, g.width))
            << "width " << g.width << " start " << g.start << " step " << step << "\n"
            << screen.dump();
      }
      const std::size_t at = g.start + line.cursor;
      ASSERT_EQ(screen.cursorRow(), top + static_cast<int>(at / g.width)) << "step " << step;
      ASSERT_EQ(screen.cursorCol(), static_cast<int>(at % g.width)) << "step " << step;
    }
  }
}

// A dumb terminal: no sequence at all; the prompt "P? " stands before the line.
class DumbRedraw : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(DumbRedraw, SendsTheseBytes) {
  const RedrawCase& c = GetParam();
  DisplayStyle dumb;
  dumb.dumb = true;
  LineDisplay display(c.width, c.start, dumb, "P? ");
  EXPECT_EQ(display.open(), "");
  display.update(c.before);
  EXPECT_EQ(display.update(c.after), c.want);
  EXPECT_EQ(display.close(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DumbRedraw,
    ::testing::Values(
        RedrawCase{"TypedCharacterWritten", 80, 3, {"1,", 2}, {"1,2", 3}, "2"},
        RedrawCase{"BatchWrittenWhole", 80, 3, {"1", 1}, {"1,2,3", 5}, ",2,3"},
        RedrawCase{"BackspaceAtTheEnd", 80, 3, {"123", 3}, {"12", 2}, "\b \b"},
        RedrawCase{"CursorMoveRewritesUpToTheCursor", 80, 3, {"abc", 3}, {"abc", 1}, "\rP? abc\rP? a"},
        RedrawCase{"OverwriteInTheMiddle", 80, 3, {"abc", 1}, {"aXc", 2}, "\rP? aXc\rP? aX"},
        RedrawCase{"DeleteBlanksWhatTheLineLeft", 80, 3, {"abcd", 1}, {"acd", 1}, "\rP? acd \rP? a"},
        RedrawCase{"EscBlanksAll", 80, 3, {"abc", 3}, {"", 0}, "\rP?    \rP? "},
        RedrawCase{"TypingPastTheWidthIsNotWrapped", 4, 3, {"ab", 2}, {"abc", 3}, "c"},
        RedrawCase{"ControlCodeAsItsSymbol", 80, 3, {"", 0}, {"\x01", 1}, "\xe2\x98\xba"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineDisplay, DumbTerminalGetsNoSequenceForResizeOrRepaint) {
  DisplayStyle dumb;
  dumb.dumb = true;
  LineDisplay display(80, 3, dumb, "P? ");
  display.update({"abc", 3});
  Reflow reflow = Reflow::unknown;
  EXPECT_EQ(display.resize(40, {"abc", 3}, std::nullopt, "P? ", reflow), "");
  // Continued on a fresh screen line: the prompt and the line again.
  EXPECT_EQ(display.repaint("P? ", {"abc", 1}), "\rP? abc\rP? a");
}

// Random edits through the dumb display on an emulator keep the screen line
// and the cursor right, and no byte of ESC is ever sent.
TEST(LineDisplayOnAnEmulator, DumbTerminalKeepsTheLineInStep) {
  std::mt19937 rng(2468);
  const EditAction actions[] = {EditAction::typeChar,  EditAction::typeChar,   EditAction::left,
                                EditAction::right,     EditAction::home,       EditAction::end,
                                EditAction::backspace, EditAction::deleteChar, EditAction::deleteToEnd,
                                EditAction::clearLine, EditAction::tab,        EditAction::toggleInsert};
  test::VtermScreen screen(3, 300);
  screen.feed("P? ");
  DisplayStyle dumb;
  dumb.dumb = true;
  LineDisplay display(80, 3, dumb, "P? ");
  EditLine line;
  for (int step = 0; step < 2000; ++step) {
    const EditAction a = actions[rng() % std::size(actions)];
    applyAction(line, a, static_cast<char>('a' + rng() % 26));
    const std::string bytes = display.update(line);
    ASSERT_EQ(bytes.find('\x1b'), std::string::npos) << "step " << step;
    screen.feed(bytes);
    std::string shown = "P? " + line.text;
    shown.erase(shown.find_last_not_of(' ') + 1);
    ASSERT_EQ(screen.row(0), shown) << "step " << step;
    ASSERT_EQ(screen.cursorCol(), static_cast<int>(3 + line.cursor)) << "step " << step;
  }
}

// A line taller than the screen is shown in part: whatever rows the screen
// holds must show the line's cells of those rows, and the cursor its cell
// (which row of the line is at the top follows from the cursor's row).
TEST(LineDisplayOnAnEmulator, LineTallerThanTheScreenStaysInStep) {
  std::mt19937 rng(2026);
  const EditAction actions[] = {EditAction::typeChar,  EditAction::typeChar,    EditAction::left,
                                EditAction::right,     EditAction::home,        EditAction::end,
                                EditAction::backspace, EditAction::deleteChar,  EditAction::wordLeft,
                                EditAction::wordRight, EditAction::toggleInsert};
  struct Geometry {
    int width;
    std::size_t start;
    int rows;
  };
  for (const Geometry g :
       {Geometry{20, 14, 10}, Geometry{7, 3, 5}, Geometry{10, 12, 4}, Geometry{10, 10, 3}}) {
    test::VtermScreen screen(g.rows, g.width);
    const std::string prompt(g.start, 'P');
    screen.feed(std::string(g.rows - 1, '\n') + prompt);
    LineDisplay display(g.width, g.start, DisplayStyle{});
    display.setHeight(static_cast<unsigned>(g.rows), prompt);
    screen.feed(display.open());
    EditLine line;
    for (int step = 0; step < 600; ++step) {
      const EditAction a = actions[rng() % std::size(actions)];
      const int repeat = a == EditAction::typeChar && rng() % 6 == 0 ? 120 : 1;
      for (int i = 0; i < repeat; ++i) applyAction(line, a, static_cast<char>('a' + rng() % 26));
      screen.feed(display.update(line));
      const std::size_t at = g.start + line.cursor;
      ASSERT_EQ(screen.cursorCol(), static_cast<int>(at % g.width)) << "step " << step;
      const int shift =
          static_cast<int>(at / g.width) - screen.cursorRow();  // the line's row on screen row 0
      std::string expected = prompt + line.text;
      expected.resize((g.start + kMaxLineLength) / g.width * g.width + g.width, ' ');
      for (int row = 0; row < g.rows; ++row) {
        const int r = row + shift;
        if (r < static_cast<int>(g.start / g.width) || r * g.width >= static_cast<int>(expected.size()))
          continue;
        ASSERT_EQ(screen.cells(row), expected.substr(static_cast<std::size_t>(r * g.width), g.width))
            << "width " << g.width << " rows " << g.rows << " step " << step << " row " << row << "\n"
            << screen.dump();
      }
    }
  }
}

}  // namespace
}  // namespace veskar
