// SPDX-License-Identifier: MIT
#include "console/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "twins/memory_host.h"
#include "twins/unused_printer.h"

namespace veskar {
namespace {

constexpr ErrorSite kSite{0x02DE};
constexpr ErrorSite kEntrySite{0x0112};
constexpr ErrorSite kRaisedSite{0x041E};

using test::MemoryHost;

TEST(ErrorReport, LineHasTextModuleAndAddress) {
  EXPECT_EQ(errorReportLine(ErrorNumber::overflow, kSite),
            "Overflow in module VESKAR   at address 0ACC:02DE");
  EXPECT_EQ(errorReportLine(ErrorNumber::inputPastEnd, kEntrySite),
            "Input past end of file in module VESKAR   at address 0ACC:0112");
}

struct EndCase {
  const char* name;
  bool inputIsConsole;
  bool outputIsConsole;
  int ending;  // 0 normal, 1 error, 2 break
  std::string wantOut;
  int wantStatus;
  int wantKeyWaits;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, WritesReportPromptAndStatus) {
  const EndCase& c = GetParam();
  MemoryHost host("", c.inputIsConsole, c.outputIsConsole);
  EndActions actions;
  std::vector<int> ran;
  actions.atProgramEnd([&] { ran.push_back(1); });
  actions.atProgramEnd([&] { ran.push_back(2); });
  Console console(host, test::unusedPrinter());
  const int status = runProgram(console, actions, [&] {
    host.writeOut("ENTER A,B,C ? ");
    if (c.ending == 1) raiseRunTimeError(ErrorNumber::overflow, kRaisedSite);
    if (c.ending == 2) breakAtPrompt();
  });
  EXPECT_EQ(host.out, c.wantOut);
  EXPECT_EQ(status, c.wantStatus);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(host.keyWaits, c.wantKeyWaits);
}

const std::string kReport = "\r\nOverflow in module VESKAR   at address 0ACC:041E\r\n";
const std::string kClosing = "\r\nHit any key to return to system\r\n";

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEnd,
    ::testing::Values(
        EndCase{"NormalEndWritesNothing", true, true, 0, "ENTER A,B,C ? ", 0, 0},
        EndCase{"ErrorAtConsoleGetsClosingPrompt", true, true, 1, "ENTER A,B,C ? " + kReport + kClosing, 6,
                1},
        EndCase{"ErrorRedirectedOutputNoPrompt", true, false, 1, "ENTER A,B,C ? " + kReport, 6, 0},
        EndCase{"ErrorRedirectedInputNoPrompt", false, true, 1, "ENTER A,B,C ? " + kReport, 6, 0},
        EndCase{"BreakAtConsole", true, true, 2, "ENTER A,B,C ? *Break*" + kClosing, 130, 1},
        EndCase{"BreakRedirected", false, false, 2, "ENTER A,B,C ? *Break*", 130, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys typed before the break and during the closing prompt's pause do not
// answer the prompt: the key it waits for is one typed after the pause.
class TypingHost final : public MemoryHost {
 public:
  TypingHost() : MemoryHost("", true, true) {}
  void pauseBriefly() override { queue("k"); }
  void waitForKey() override { pendingAtWait = unread(); }
  std::size_t pendingAtWait = 99;
};

TEST(ProgramEnd, ClosingPromptWaitsForAKeyTypedAfterIt) {
  TypingHost host;
  EndActions actions;
  Console console(host, test::unusedPrinter());
  runProgram(console, actions, [&] {
    host.queue("xyz");
    breakAtPrompt();
  });
  EXPECT_EQ(host.pendingAtWait, 0u);
}

}  // namespace
}  // namespace veskar
