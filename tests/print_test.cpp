// SPDX-License-Identifier: MIT
// A statement on the screen: the fit rule from the column the line is at,
// the column and line text it leaves, all in one write.
#include "console/print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "twins/memory_host.h"

namespace veskar {
namespace {

class WriteCountingHost final : public test::MemoryHost {
 public:
  void writeOut(std::string_view bytes) override {
    MemoryHost::writeOut(bytes);
    ++writes;
  }
  int writes = 0;
};

// Texts of the cases; statements refer to them, so they must outlive them.
const std::string k41(41, 'p'), k50(50, 'a'), k70(70, 'b'), k10(10, 'c'), k11(11, 'd'), k170(170, 'e');

struct ScreenCase {
  const char* name;
  std::string before;  // already on the line, by another statement
  std::function<Statement()> statement;
  std::string shown;  // what the statement writes
  unsigned column;
  std::string lineText;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenStatement : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenStatement, LaysOutFromTheLinesColumnInOneWrite) {
  WriteCountingHost host;
  ScreenChannel screen(host);
  const ScreenCase& c = GetParam();
  if (!c.before.empty()) printString(screen, c.before, PrintSeparator::semicolon);
  host.out.clear();
  host.writes = 0;

  screen.print(c.statement());
  EXPECT_EQ(host.out, c.shown);
  EXPECT_EQ(host.writes, 1);
  EXPECT_EQ(screen.column(), c.column);
  EXPECT_EQ(screen.lineText(), c.lineText);
}

const std::string kCrLf = "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, ScreenStatement,
    ::testing::Values(
        ScreenCase{"ItemsAndLineEnd", "", [] { return Statement().text("(").number(-5).text("X").end(); },
                   "(-5 X\r\n", 0, ""},
        ScreenCase{"ContinuesTheLineItFinds", "ABC", [] { return Statement().text("DE").number(7); }, "DE 7 ",
                   8, "ABCDE 7 "},
        ScreenCase{"EmptyStatementEndsTheLine", "ABC", [] { return Statement().end(); }, kCrLf, 0, ""},
        ScreenCase{"ItemThatDoesNotFitStartsANewLine", "", [] { return Statement().text(k70).text(k11); },
                   k70 + kCrLf + k11, 11, k11},
        ScreenCase{"FirstItemThatDoesNotFitAfterAPrompt", k41, [] { return Statement().text(k50).end(); },
                   kCrLf + k50 + kCrLf, 0, ""},
        // The screen has no break of its own at the 80th column: a line
        // filled to the end takes no further item.
        ScreenCase{"FullLineTakesNoMore", "", [] { return Statement().text(k70).text(k10).text("z"); },
                   k70 + k10 + kCrLf + "z", 1, "z"},
        ScreenCase{"LongItemStandsWholeOnItsLine", "", [] { return Statement().text(k170).end(); },
                   k170 + kCrLf, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The line editor draws the line text again and then its own line after it:
// typed text counted in the column must not be in the line text too, or a
// redraw would show it twice.
TEST(ScreenLine, TypedTextMovesTheColumnButStaysOutOfTheLineText) {
  WriteCountingHost host;
  ScreenChannel screen(host);
  printString(screen, "ENTER A,B,C ? ", PrintSeparator::semicolon);
  screen.advanceColumn(5);  // "1,5,6" echoed by the editor
  EXPECT_EQ(screen.column(), 19u);
  EXPECT_EQ(screen.lineText(), "ENTER A,B,C ? ");
}

}  // namespace
}  // namespace veskar
