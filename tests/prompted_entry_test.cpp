// SPDX-License-Identifier: MIT
#include "console/prompted_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/console.h"
#include "twins/memory_host.h"
#include "twins/unused_printer.h"

namespace veskar {
namespace {

// The entry's place, where the end of redirected input is reported.
constexpr ErrorSite kSite{0x01A6};

using test::MemoryHost;

// Tests lineInput on typed text held by a MemoryHost, checking both the parsed values and the
// exact screen text in host.out. Each call passes a prompt, the kinds of the expected fields and a
// site; a line that does not match is asked for again until one does or the input ends.
constexpr std::array kThree{FieldKind::number, FieldKind::number, FieldKind::number};
constexpr std::array kOneString{FieldKind::string};

TEST(LineInput, PromptContinuesTheOpenLineAndALineEndFollows) {
  MemoryHost host("yes\r");
  Console console(host, test::unusedPrinter());
  printString(console.screen, "QUESTION ", PrintSeparator::semicolon);
  const auto values = lineInput(console, {"", kOneString, kSite});
  EXPECT_EQ(values.at(0).text, "yes");
  EXPECT_EQ(host.out, "QUESTION ? yes\r\n");
  EXPECT_EQ(console.screen.column(), 0u);
}

TEST(LineInput, RejectedLinesAreAskedAgainAndOnlyTheGoodLineCounts) {
  // Three ways to fail: two fields for three, 1E39 beyond the Single range, and a stray x after
  // 9%. The 9s would show in the values if a rejected line left anything behind.
  MemoryHost host("9,9\r9,9,1E39\r9,9,9%x\r1,2,3\r");
  Console console(host, test::unusedPrinter());
  const auto values = lineInput(console, {"ENTER A,B,C ", kThree, kSite});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].number, 1.0f);
  EXPECT_EQ(values[1].number, 2.0f);
  EXPECT_EQ(values[2].number, 3.0f);
  EXPECT_EQ(host.out,
            "ENTER A,B,C ? 9,9\r\n\r\nRedo from start\r\n"
            "ENTER A,B,C ? 9,9,1E39\r\n\r\nOverflow\r\nRedo from start\r\n"
            "ENTER A,B,C ? 9,9,9%x\r\n\r\nRedo from start\r\n"
            "ENTER A,B,C ? 1,2,3\r\n");
}

TEST(LineInput, EmptyPromptRepeatsOnlyTheQuestionMark) {
  MemoryHost host("abc\r3.5%\r1\r");
  Console console(host, test::unusedPrinter());
  // Printed apart from the prompt, so it is not repeated: each retry starts with the question mark
  // alone.
  printString(console.screen, "2 = 1 + OUTPUT TO PRINTER ", PrintSeparator::semicolon);
  constexpr std::array kOne{FieldKind::number};
  EXPECT_EQ(lineInput(console, {"", kOne, kSite}).at(0).number, 1.0f);
  EXPECT_EQ(host.out,
            "2 = 1 + OUTPUT TO PRINTER ? abc\r\n\r\nRedo from start\r\n"
            "? 3.5%\r\n\r\nType mismatch\r\nRedo from start\r\n? 1\r\n");
}

TEST(LineInput, EndOfInputIsReportedAtTheEntrysSite) {
  // Two fields for three are rejected, and the retry finds no input left.
  MemoryHost host("1,2\r");
  Console console(host, test::unusedPrinter());
  try {
    lineInput(console, {"ENTER A,B,C ", kThree, kSite});
    FAIL() << "lineInput returned without a valid line";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, ErrorNumber::inputPastEnd);
    EXPECT_EQ(e.site, kSite);
  }
}

}  // namespace
}  // namespace veskar
