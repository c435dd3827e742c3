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

// Three different sites, so that the address in a report shows which one it came from.
constexpr ErrorSite kSite{0x02DE};
constexpr ErrorSite kEntrySite{0x0112};
constexpr ErrorSite kRaisedSite{0x041E};

using test::MemoryHost;

// The console's user: types "k" during the closing prompt's pause, and
// keysAfter once the keys typed so far have been dropped after it.
class TypingHost final : public MemoryHost {
 public:
  TypingHost(bool inputIsConsole, bool outputIsConsole, std::string_view keysAfter = {})
      : MemoryHost("", inputIsConsole, outputIsConsole), keysAfter_(keysAfter) {}
  void pauseBriefly() override {
    ++pauses;
    queue("k");
  }
  void discardPendingInput() override {
    MemoryHost::discardPendingInput();
    if (pauses > 0 && !typedAfter_) {
      typedAfter_ = true;
      if (resizeAfter) queueResize(40);
      queue(keysAfter_);
    }
  }
  HostEvent readIn() override {
    if (pauses > 0) ++readsAfterPause;
    return MemoryHost::readIn();
  }

  bool resizeAfter = false;  // the terminal resized before keysAfter
  int pauses = 0;
  int readsAfterPause = 0;

 private:
  std::string keysAfter_;
  bool typedAfter_ = false;
};

TEST(ErrorReport, LineHasTextModuleAndAddress) {
  EXPECT_EQ(errorReportLine(ErrorNumber::overflow, kSite),
            "Overflow in module VESKAR   at address 0ACC:02DE");
  // The site is printed as four hex digits, with the leading zero kept.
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
  bool wantKeyRead;  // after the closing prompt's pause
};

// GoogleTest finds this overload by argument lookup and names the case in its messages instead of
// dumping the bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, WritesReportPromptAndStatus) {
  const EndCase& c = GetParam();
  TypingHost host(c.inputIsConsole, c.outputIsConsole);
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
  EXPECT_EQ(host.pauses == 1 && host.readsAfterPause > 0, c.wantKeyRead);
}

// The error report starts with a line end to leave the open prompt line, whereas the break text is
// put directly behind the prompt.
const std::string kReport = "\r\nOverflow in module VESKAR   at address 0ACC:041E\r\n";
const std::string kClosing = "\r\nHit any key to return to system\r\n";

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEnd,
    ::testing::Values(
        EndCase{"NormalEndWritesNothing", true, true, 0, "ENTER A,B,C ? ", 0, false},
        EndCase{"ErrorAtConsoleGetsClosingPrompt", true, true, 1, "ENTER A,B,C ? " + kReport + kClosing, 6,
                true},
        EndCase{"ErrorRedirectedOutputNoPrompt", true, false, 1, "ENTER A,B,C ? " + kReport, 6, false},
        EndCase{"ErrorRedirectedInputNoPrompt", false, true, 1, "ENTER A,B,C ? " + kReport, 6, false},
        EndCase{"BreakAtConsole", true, true, 2, "ENTER A,B,C ? *Break*" + kClosing, 130, true},
        EndCase{"BreakRedirected", false, false, 2, "ENTER A,B,C ? *Break*", 130, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The closing prompt takes one whole key typed after its pause: not one
// typed before the break or during the pause, nor one the key reader read
// ahead while it awaited the terminal's answer; a resize is no key.
struct ClosingKeyCase {
  const char* name;
  std::string_view keysAfter;
  bool resizeFirst;
  bool readAheadBeforeTheBreak;  // a key read while a cursor answer was awaited
};

void PrintTo(const ClosingKeyCase& c, std::ostream* os) { *os << c.name; }

class ClosingPrompt : public ::testing::TestWithParam<ClosingKeyCase> {};

TEST_P(ClosingPrompt, TakesOneKeyTypedAfterItsPause) {
  const ClosingKeyCase& c = GetParam();
  TypingHost host(true, true, c.keysAfter);
  host.resizeAfter = c.resizeFirst;
  EndActions actions;
  Console console(host, test::unusedPrinter());
  runProgram(console, actions, [&] {
    host.queue("xyz");
    if (c.readAheadBeforeTheBreak) {
      // No answer comes: "xyz" and the end of input are held for the line.
      ASSERT_FALSE(console.keys.cursorPosition().has_value());
    }
    breakAtPrompt();
  });
  // Taken: the first key typed after the pause; "b" is left.
  EXPECT_EQ(host.unread(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingPrompt,
                         ::testing::Values(ClosingKeyCase{"Letter", "ab", false, false},
                                           ClosingKeyCase{"WholeSequence", "\x1b[Ab", false, false},
                                           ClosingKeyCase{"ResizeIsNoKey", "ab", true, false},
                                           ClosingKeyCase{"KeysReadAhead", "ab", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
