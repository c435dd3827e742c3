// SPDX-License-Identifier: MIT
// The line editor end to end: the built program on a pseudo-terminal, its
// screen read through a terminal emulator. Every scenario runs twice: with
// standard output on the terminal, and redirected to a file (the echo then
// goes to the terminal and the accepted text to the file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/runtime.h"
#include "support/pty_run.h"
#include "support/quick_answers.h"
#include "support/session.h"

namespace veskar {
namespace {

using test::CursorShape;
using test::PtyOptions;
using test::PtyRun;
using test::VtermScreen;

constexpr std::string_view kFlagPrompt = "2 = 1 + OUTPUT TO PRINTER ? ";
constexpr std::string_view kCoefficientPrompt = "ENTER A,B,C ? ";
constexpr std::string_view kClosingPrompt = "Hit any key to return to system";

constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kInsert = "\x1b[2~";
constexpr std::string_view kCtrlRight = "\x1b[1;5C";
constexpr std::string_view kBackspace = "\x7f";

class OnTerminal : public ::testing::TestWithParam<bool> {
 protected:
  bool redirected() const { return GetParam(); }

  PtyOptions options(int cols = 80, int rows = 25) const {
    PtyOptions o;
    o.binary = VESKAR_BINARY;
    o.rows = rows;
    o.cols = cols;
    o.redirectOutput = redirected();
    return o;
  }

  // Starts the program and waits for its first entry, the printout flag.
  void start(int cols = 80, int rows = 25) { start(options(cols, rows)); }
  void start(const PtyOptions& o) {
    run_ = std::make_unique<PtyRun>(o);
    waitReading(kFlagPrompt);
  }

  // Starts and answers the flag entry: the coefficient entry is read.
  void startAtCoefficients() {
    start();
    run_->type("0\r");
    waitReading(kCoefficientPrompt);
  }

  VtermScreen& screen() { return run_->screen(); }

  // The program reads the next line when it shows the cursor again; the line
  // starts where the cursor then stands (right after the prompt, or at the
  // first column when the prompt went to the redirected output).
  void waitReading(std::string_view prompt) {
    const int shown = ++readings_;
    ASSERT_TRUE(run_->waitFor([&] { return screen().cursorShown >= shown; })) << screen().dump();
    originRow_ = screen().cursorRow() + screen().scrolled;
    originCol_ = screen().cursorCol();
    if (!redirected()) {
      const std::string before = screen().cells(originRow_ - screen().scrolled).substr(0, originCol_);
      if (originCol_ > 0) {
        EXPECT_TRUE(before.ends_with(prompt)) << before;
      }
    } else {
      EXPECT_EQ(originCol_, 0);
    }
  }

  // n cells of the screen from the line's start, across the row ends.
  std::string cellsFromStart(std::size_t n) {
    std::string out;
    const int cols = screen().cols();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(originCol_) + i;
      const int row = originRow_ - screen().scrolled + static_cast<int>(at / cols);
      out += screen().cells(row).substr(at % cols, 1);
    }
    return out;
  }

  // The line shows text, with the cells after it blank, and the cursor on
  // the cell of text position cursor.
  bool shows(std::string_view text, std::size_t cursor) {
    const int cols = screen().cols();
    const std::size_t at = static_cast<std::size_t>(originCol_) + cursor;
    const std::string want = std::string(text) + "   ";
    return cellsFromStart(want.size()) == want &&
           screen().cursorRow() == originRow_ - screen().scrolled + static_cast<int>(at / cols) &&
           screen().cursorCol() == static_cast<int>(at % cols);
  }

  void expectShows(std::string_view text, std::size_t cursor) {
    EXPECT_TRUE(run_->waitFor([&] { return shows(text, cursor); }))
        << "want \"" << text << "\" cursor " << cursor << "\n"
        << screen().dump() << "cursor " << screen().cursorRow() << "," << screen().cursorCol();
  }

  // The closing prompt is shown and, after its pause, the key awaited.
  void waitClosingPrompt() {
    // (Its start: on a narrow terminal the rest wraps.)
    ASSERT_TRUE(run_->waitFor([&] { return run_->screenShows("Hit any key"); })) << screen().dump();
    ASSERT_TRUE(run_->waitFor([&] { return run_->waitingForInput() || run_->exitedNow(); }));
    ASSERT_FALSE(run_->exitedNow());
  }

  // The end of a run by a break or a run-time error: at the terminal the
  // screen shows screenEnd and the closing prompt, which key answers; with
  // standard output redirected, the output ends with redirectedEnd and no
  // key is awaited. Then the exit status, and the terminal as it was before.
  void expectEnd(std::string_view redirectedEnd, std::string_view screenEnd, int wantStatus,
                 std::string_view key = "x") {
    if (!redirected()) {
      waitClosingPrompt();
      EXPECT_TRUE(run_->screenShows(screenEnd)) << screen().dump();
      run_->type(key);
    }
    const int status = run_->waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), wantStatus);
    if (redirected()) {
      EXPECT_TRUE(run_->output().ends_with(redirectedEnd)) << run_->output();
    }
    expectTerminalRestored();
  }

  // Ctrl-C at a prompt, and at the terminal a key that is a sequence: all of
  // it is taken.
  void breakAndEnd() {
    run_->type("\x03");
    expectEnd("*Break*", "*Break*", kBreakExitStatus, "\x1b[A");
  }

  // The run ended by the end of input at the coefficient entry: its status
  // and report, the screen showing the line typed up to then, and the
  // terminal as it was before.
  void expectInputPastEndAtTheCoefficients(std::string_view shownLine) {
    const int status = run_->waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ErrorNumber::inputPastEnd));
    const std::string report = "Input past end of file in module VESKAR   at address 0ACC:01A6";
    if (redirected()) {
      EXPECT_TRUE(run_->output().ends_with("ENTER A,B,C ? \r\n" + report + "\r\n")) << run_->output();
    } else {
      EXPECT_TRUE(run_->screenShows(shownLine)) << screen().dump();
      EXPECT_TRUE(run_->screenShows(report)) << screen().dump();
    }
    expectTerminalRestored();
  }

  void expectTerminalRestored() {
    EXPECT_TRUE(test::sameSettings(run_->termios(), run_->initialTermios()));
    EXPECT_TRUE(screen().cursorVisible);
    EXPECT_EQ(screen().cursorShape, CursorShape::block);
  }

  std::unique_ptr<PtyRun> run_;
  int readings_ = 0;
  int originRow_ = 0;  // counted with the rows scrolled off since the start
  int originCol_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Output, OnTerminal, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Redirected" : "OnTerminal"; });

TEST_P(OnTerminal, EntryTypedWithEditsAsANewUserWould) {
  start();
  if (!redirected()) {
    EXPECT_TRUE(run_->screenShows(" PROGRAM TO VE- S K A R BINOMIALS"));
  }
  EXPECT_EQ(screen().cursorShape, CursorShape::underline);
  run_->type("0\r");
  waitReading(kCoefficientPrompt);
  run_->type("1,5,x");
  run_->type(kBackspace);
  run_->type("6");
  expectShows("1,5,6", 5);
  run_->type(std::string(kHome) + std::string(kInsert) + "2");
  expectShows("21,5,6", 1);
  EXPECT_EQ(screen().cursorShape, CursorShape::block);
  run_->type(kCtrlRight);
  expectShows("21,5,6", 3);
  EXPECT_EQ(screen().cursorShape, CursorShape::underline);
  run_->type(kBackspace);
  expectShows("215,6", 2);
  run_->type("\x1b");
  expectShows("", 0);
  run_->type("1,5,6\r");
  waitReading("(Y/N) ? ");
  if (redirected()) {
    EXPECT_NE(run_->output().find("ENTER A,B,C ? 1,5,6\r\n"), std::string::npos) << run_->output();
  }
  breakAndEnd();
}

TEST_P(OnTerminal, The255thCharacterFitsAndThe256thIsRefused) {
  // 14 rows: the flag prompt stands on the bottom row and the line scrolls
  // the screen as it wraps.
  start(80, 14);
  const std::string zeros(255, '0');
  run_->type(zeros);
  expectShows(zeros, 255);
  if (!redirected()) {
    EXPECT_EQ(screen().scrolled, 3);
  }
  const int bells = screen().bells;
  run_->type("0");
  EXPECT_TRUE(run_->waitFor([&] { return screen().bells == bells + 1; }));
  expectShows(zeros, 255);
  run_->type("\r");
  waitReading(kCoefficientPrompt);
  if (redirected()) {
    EXPECT_NE(run_->output().find(std::string(kFlagPrompt) + zeros + "\r\n"), std::string::npos);
  }
  breakAndEnd();
}

// The editing keys through the whole pipeline (decoder, editor, display),
// one line after another in one run; the editor's own table has every rule.
// Each line starts empty, in overwrite mode, as Esc leaves it.
struct EditStep {
  std::string keys;
  std::string_view shown;  // the line then
  std::size_t cursor;
  std::optional<CursorShape> shape = std::nullopt;  // checked where given
};
struct EditCase {
  std::string_view name;
  std::vector<EditStep> steps;
};

TEST_P(OnTerminal, EditingKeysOnTheScreen) {
  const std::string right(kRight);
  const EditCase cases[] = {
      {"Backspace at the start deletes the first character",
       {{"abc" + std::string(kHome) + "\x7f", "bc", 0}}},
      {"Right at the end enters a blank", {{"ab" + right, "ab ", 3}, {"c", "ab c", 4}}},
      {"Insert, then Left overwrites again",
       {{"abc" + std::string(kInsert), "abc", 3, CursorShape::block},
        {std::string(kLeft) + "Z", "abZ", 3, CursorShape::underline}}},
      {"Tab at position 3 overwrites 5",
       {{"abcdefghij" + std::string(kHome) + right + right + right + "\t", "abc     ij", 8}}},
      {"Esc erases the text and returns to the start",
       {{"12345", "12345", 5}, {"\x1b", "", 0}, {"7", "7", 1}}},
  };
  start();
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const EditStep& step : c.steps) {
      run_->type(step.keys);
      expectShows(step.shown, step.cursor);
      if (step.shape) {
        EXPECT_TRUE(run_->waitFor([&] { return screen().cursorShape == *step.shape; })) << screen().dump();
      }
    }
    run_->type("\x1b");
    expectShows("", 0);
  }
  breakAndEnd();
}

TEST_P(OnTerminal, TwoRowTextAcceptedOnItsFirstRow) {
  start();
  // Blanks inside a number are ignored: the entry reads as 0.
  std::string text;
  for (int i = 0; i < 50; ++i) text += "0 ";
  run_->type(text);
  run_->type(kHome);
  expectShows(text, 0);
  const int firstRow = originRow_;
  run_->type("\r");
  waitReading(kCoefficientPrompt);
  if (redirected()) {
    // The terminal's next row is the second row of the text: the next echo
    // starts there.
    EXPECT_EQ(originRow_, firstRow + 1);
  } else {
    // The line end goes to the second row of the text, the empty line before
    // the form line ends it, and the form line follows.
    EXPECT_EQ(screen().row(firstRow + 2 - screen().scrolled), "FORM MUST BE AX^2 + BX + C")
        << screen().dump();
  }
  breakAndEnd();
}

TEST_P(OnTerminal, PromptEndingAtTheRightEdgeStartsTheLineOnTheNextRow) {
  start(static_cast<int>(kFlagPrompt.size()));
  if (!redirected()) {
    EXPECT_EQ(screen().row(originRow_ - 1 - screen().scrolled), "2 = 1 + OUTPUT TO PRINTER ?");
  }
  EXPECT_EQ(originCol_, 0);
  run_->type("1");
  expectShows("1", 1);
  breakAndEnd();
}

TEST_P(OnTerminal, CtrlCMovesToTheEndAndBreaks) {
  startAtCoefficients();
  run_->type("1,2");
  run_->type(std::string(kLeft) + std::string(kLeft));
  expectShows("1,2", 1);
  run_->type("\x03");
  expectEnd("ENTER A,B,C ? *Break*", "ENTER A,B,C ? 1,2*Break*", kBreakExitStatus);
  if (redirected()) {
    EXPECT_EQ(cellsFromStart(6), "1,2   ");
  } else {
    EXPECT_EQ(screen().row(originRow_ - screen().scrolled), "ENTER A,B,C ? 1,2*Break*");
    EXPECT_EQ(screen().row(originRow_ + 1 - screen().scrolled), kClosingPrompt);
  }
}

TEST_P(OnTerminal, ClosingPromptIgnoresKeysTypedBeforeIt) {
  start();
  run_->type("12");
  expectShows("12", 2);
  // Keys typed with the break, before the closing prompt, do not count.
  run_->type("\x03xyz");
  if (!redirected()) {
    waitClosingPrompt();
    EXPECT_TRUE(run_->staysFalse([&] { return run_->exitedNow(); }, std::chrono::milliseconds(300)));
    run_->type("\x1b[15~");  // F5
  }
  ASSERT_TRUE(WIFEXITED(run_->waitExit()));
  // Nothing is left over for the shell: not the keys, not a part of F5.
  EXPECT_EQ(run_->unreadInput(), 0);
  expectTerminalRestored();
}

TEST_P(OnTerminal, TypedAheadBatchPast255IsRefusedWholeWithOneBell) {
  start();
  const std::string zeros(250, '0');
  run_->type(zeros);
  expectShows(zeros, 250);
  const int bells = screen().bells;
  run_->type("0000000000");
  EXPECT_TRUE(run_->waitFor([&] { return screen().bells == bells + 1; }));
  expectShows(zeros, 250);
  run_->type("00000");
  expectShows(zeros + "00000", 255);
  breakAndEnd();
}

TEST_P(OnTerminal, CtrlCTypedAheadWaitsForTheNextPrompt) {
  startAtCoefficients();
  run_->type("1,2,3\r\x03");
  expectEnd("(Y/N) ? *Break*", "(Y/N) ? *Break*", kBreakExitStatus);
}

TEST_P(OnTerminal, WrapFollowsTheTerminalsNewWidth) {
  startAtCoefficients();
  run_->type("1234567890");
  expectShows("1234567890", 10);
  run_->resize(25, 100);
  const std::string more(80, 'x');
  run_->type(more);
  // At 100 columns: the first row holds 100 cells, the rest wraps below.
  expectShows("1234567890" + more, 90);
  const std::string line = std::string(redirected() ? "" : kCoefficientPrompt) + "1234567890" + more;
  EXPECT_EQ(screen().row(originRow_ - screen().scrolled), line.substr(0, 100));
  breakAndEnd();
}

// libvterm keeps its rows on a resize, as xterm and urxvt do: the line is
// drawn again from its first row, over nothing printed before it.
TEST_P(OnTerminal, ResizeOnATerminalThatKeepsItsRows) {
  startAtCoefficients();
  const std::string text(30, 'x');
  run_->type(text);
  expectShows(text, 30);
  const int row = originRow_ - screen().scrolled;
  const std::string prompt(redirected() ? "" : kCoefficientPrompt);
  for (const int cols : {40, 80, 20}) {
    run_->resize(25, cols);
    const std::string line = prompt + text;
    EXPECT_TRUE(run_->waitFor([&] {
      for (std::size_t r = 0; r * cols < line.size(); ++r) {
        if (screen().row(row + static_cast<int>(r)) != line.substr(r * cols, cols)) return false;
      }
      return screen().row(row + static_cast<int>((line.size() + cols - 1) / cols)).empty() &&
             screen().cursorRow() == row + static_cast<int>(line.size() / cols) &&
             screen().cursorCol() == static_cast<int>(line.size() % cols);
    })) << cols
        << "\n"
        << screen().dump();
    if (!redirected()) {
      // (Cut at the width: the terminal keeps only what fits.)
      const std::string above = screen().row(row - 1);
      EXPECT_TRUE(!above.empty() && std::string_view("FORM MUST BE AX^2 + BX + C").starts_with(above))
          << screen().dump();
    }
  }
  breakAndEnd();
}

TEST_P(OnTerminal, SigintIsCtrlBreak) {
  startAtCoefficients();
  run_->type("1,2");
  expectShows("1,2", 3);
  run_->signal(SIGINT);
  expectEnd("ENTER A,B,C ? *Break*", "ENTER A,B,C ? 1,2*Break*", kBreakExitStatus);
}

// The screen alone: there the program's output holds it up once the test
// stops reading it (redirected, the trace goes to a file and nothing does).
class OnTerminalScreen : public OnTerminal {};

INSTANTIATE_TEST_SUITE_P(Output, OnTerminalScreen, ::testing::Values(false),
                         [](const auto&) { return std::string("OnTerminal"); });

// A SIGINT in the middle of a long trace, the answer to the question after
// it typed ahead: the run ends at that question all the same. The screen is
// not read meanwhile, so the trace (far longer than the terminal's buffers)
// holds the program up in a write until the signal has come.
TEST_P(OnTerminalScreen, SigintDuringATraceEndsAtTheNextPrompt) {
  start();
  run_->type("1\r");
  waitReading(kCoefficientPrompt);
  run_->type("720,1,720\rn\r");
  // Held up for a while, not caught in a passing wait of the tty's.
  const auto deadline = std::chrono::steady_clock::now() + PtyRun::kDeadline;
  for (int heldFor = 0; heldFor < 20; heldFor = run_->heldUpWriting() ? heldFor + 1 : 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program is not held up in its trace";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run_->signal(SIGINT);
  expectEnd("", "(Y/N) ? *Break*", kBreakExitStatus);
}

TEST_P(OnTerminal, NormalEndRestoresTheTerminal) {
  startAtCoefficients();
  EXPECT_FALSE(test::sameSettings(run_->termios(), run_->initialTermios()));
  run_->type("1,2,3\r");
  waitReading("(Y/N) ? ");
  run_->type("n\r");
  const int status = run_->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectTerminalRestored();
}

TEST_P(OnTerminal, EndingSignalsRestoreTheTerminalThenEndTheProcess) {
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
    readings_ = 0;
    startAtCoefficients();
    run_->type("1,2");
    expectShows("1,2", 3);
    // Raw mode while the line is read: no canonical input, echo or signals.
    const struct termios raw = run_->termios();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    run_->signal(sig);
    const int status = run_->waitExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig) << strsignal(sig);
    EXPECT_TRUE(test::sameSettings(run_->termios(), run_->initialTermios())) << strsignal(sig);
    EXPECT_TRUE(screen().cursorVisible) << strsignal(sig);
    EXPECT_EQ(screen().cursorShape, CursorShape::block) << strsignal(sig);
  }
}

// Started under nohup: a SIGHUP stays ignored, the terminal stays raw and
// the line is read on.
TEST_P(OnTerminal, HangupIgnoredAtTheStartStaysIgnored) {
  PtyOptions o = options();
  o.hangupIgnored = true;
  start(o);
  run_->type("0\r");
  waitReading(kCoefficientPrompt);
  run_->type("1,2");
  expectShows("1,2", 3);
  const struct termios raw = run_->termios();
  run_->signal(SIGHUP);
  run_->type(",3");
  expectShows("1,2,3", 5);
  EXPECT_TRUE(test::sameSettings(run_->termios(), raw));
  EXPECT_TRUE(screen().cursorVisible);
  breakAndEnd();
}

TEST_P(OnTerminal, StopRestoresAndContinueSetsRawModeAndRedrawsTheLine) {
  startAtCoefficients();
  run_->type("1,2");
  run_->type(kLeft);
  expectShows("1,2", 2);
  run_->signal(SIGTSTP);
  ASSERT_TRUE(run_->waitStopped());
  EXPECT_TRUE(test::sameSettings(run_->termios(), run_->initialTermios()));
  EXPECT_TRUE(screen().cursorVisible);
  // Meanwhile the shell has written below the line.
  screen().feed("\r\n$ fg\r\n");
  const int row = screen().cursorRow();
  run_->signal(SIGCONT);
  const std::string line = std::string(redirected() ? "" : kCoefficientPrompt) + "1,2";
  EXPECT_TRUE(run_->waitFor([&] {
    return screen().row(row) == line && screen().cursorRow() == row &&
           screen().cursorCol() == static_cast<int>(line.size()) - 1;
  })) << screen().dump();
  EXPECT_EQ(run_->termios().c_lflag & ICANON, 0u);
  EXPECT_TRUE(screen().cursorVisible);
  // The line goes on being edited where it now stands.
  run_->type("9");
  EXPECT_TRUE(run_->waitFor([&] { return screen().row(row) == line.substr(0, line.size() - 1) + "9"; }))
      << screen().dump();
  breakAndEnd();
}

// A terminal that gets keyboard modes (tmux, by $TMUX): they are set before
// the first line, undone by every end and by a stop, set again on continue.
TEST_P(OnTerminal, KeyboardModesAreUndoneByEveryEndAndStop) {
  constexpr std::string_view kSet = "\x1b=\x1b[>4;1m";
  constexpr std::string_view kReset = "\x1b[>4m\x1b>";
  // How often a sequence stands in what the terminal received.
  const auto count = [&](std::string_view what) {
    int n = 0;
    for (std::size_t at = run_->received().find(what); at != std::string::npos;
         at = run_->received().find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  const auto endsWithTheReset = [&] {
    const std::string& r = run_->received();
    const std::size_t reset = r.rfind(kReset);
    return reset != std::string::npos && reset > r.rfind(kSet) &&
           r.find("\x1b[?25h", reset) != std::string::npos;
  };
  for (const int sig : {0, SIGTERM, SIGHUP, SIGTSTP}) {
    SCOPED_TRACE(sig == 0 ? "normal end" : strsignal(sig));
    readings_ = 0;
    PtyOptions o = options();
    o.env = {"TMUX=/tmp/tmux-0/default,1,0"};
    start(o);
    EXPECT_EQ(count(kSet), 1);
    EXPECT_EQ(count(kReset), 0);
    run_->type("0\r");
    waitReading(kCoefficientPrompt);
    if (sig == SIGTSTP) {
      run_->signal(SIGTSTP);
      ASSERT_TRUE(run_->waitStopped());
      EXPECT_TRUE(run_->waitFor([&] { return endsWithTheReset(); })) << run_->received();
      run_->signal(SIGCONT);
      EXPECT_TRUE(run_->waitFor([&] { return count(kSet) == 2; }));
      EXPECT_FALSE(endsWithTheReset());
      breakAndEnd();
    } else if (sig != 0) {
      run_->signal(sig);
      ASSERT_TRUE(WIFSIGNALED(run_->waitExit()));
    } else {
      run_->type("1,5,6\r");
      waitReading("(Y/N) ? ");
      run_->type("n\r");
      ASSERT_TRUE(WIFEXITED(run_->waitExit()));
    }
    EXPECT_TRUE(run_->waitFor([&] { return endsWithTheReset(); })) << run_->received();
    EXPECT_EQ(count(kReset), sig == SIGTSTP ? 2 : 1);
  }
}

// 255 characters on 8 rows of 30: the line is taller than the screen, and
// Home must still reach its start, the edit land there.
TEST_P(OnTerminal, LineTallerThanTheScreen) {
  start(30, 8);
  std::string text;
  for (int i = 0; i < 255; ++i) text += static_cast<char>('0' + i % 10);
  run_->type(text);
  EXPECT_TRUE(run_->waitFor([&] {
    return screen().cursorRow() == 7 && screen().cursorCol() == static_cast<int>((originCol_ + 255) % 30);
  })) << screen().dump();
  run_->type(std::string(kHome) + "Z");
  const int col = originCol_;
  const std::string want = "Z" + text.substr(1, static_cast<std::size_t>(30 - col - 1));
  EXPECT_TRUE(run_->waitFor([&] {
    return screen().cells(0).substr(static_cast<std::size_t>(col)) == want && screen().cursorRow() == 0 &&
           screen().cursorCol() == col + 1;
  })) << screen().dump()
      << "cursor " << screen().cursorRow() << "," << screen().cursorCol();
  breakAndEnd();
}

// SIGCONT without a stop before it: the screen is as it was, and so it stays,
// with a line over two rows.
TEST_P(OnTerminal, ContinueThatStoppedNothingKeepsTheScreen) {
  start(30);
  const std::string text(40, 'x');
  run_->type(text);
  expectShows(text, 40);
  const std::string before = screen().dump();
  const int asked = screen().cursorReports;
  run_->signal(SIGCONT);
  ASSERT_TRUE(run_->waitFor([&] { return screen().cursorReports > asked; }));
  run_->type("y");
  expectShows(text + "y", 41);
  run_->type(kBackspace);
  expectShows(text, 40);
  EXPECT_EQ(screen().dump(), before);
  breakAndEnd();
}

TEST_P(OnTerminal, RunTimeErrorAtTheConsoleRestoresTheTerminal) {
  PtyOptions o;
  o.binary = VESKAR_BINARY;
  o.redirectOutput = redirected();
  o.env = {"VESKAR_PRINTER=/nonexistent/veskar-printer"};
  run_ = std::make_unique<PtyRun>(o);
  waitReading(kFlagPrompt);
  // Printout flag 2 and a problem with a rejected candidate: its trace line
  // goes to the missing printer.
  run_->type("2\r");
  waitReading(kCoefficientPrompt);
  run_->type("1,-5,6\r");
  const std::string report = "Device unavailable in module VESKAR   at address 0ACC:0852";
  expectEnd("\r\n" + report + "\r\n", report, static_cast<int>(ErrorNumber::deviceUnavailable));
}

TEST_P(OnTerminal, KeysAreShownWhateverBytesFollowThem) {
  start();
  // Each in one write: keys, then bytes that make no key. Nothing more is
  // typed until the keys show.
  const struct {
    std::string_view keys;
    std::string_view tail;
  } bursts[] = {
      {"1", "\xe2\x82\xac"},          // a character without a console code
      {"2", "\x1b[200~"},             // a paste's start marker...
      {"3", "\x1b[201~"},             // ... and its end marker
      {"4", "\x1b[I"},                // a focus report
      {"5", "\x1b[M !!"},             // a mouse report
      {"6", "\x1b[<0;3;4M"},          // an SGR mouse report
      {"7", "\x1b[99~"},              // an unknown key
      {"8", "\xff"},                  // no UTF-8
      {"9", "\x1b[200~,5\x1b[201~"},  // a paste within the markers
  };
  std::string text;
  for (const auto& burst : bursts) {
    run_->type(std::string(burst.keys) + std::string(burst.tail));
    text += burst.keys;
    if (burst.keys == "9") text += ",5";
    expectShows(text, text.size());
  }
  breakAndEnd();
}

// A UTF-8 terminal with a locale that does not say so (LANG=C): the terminal
// is asked, and an accented letter is one character in one cell.
TEST_P(OnTerminal, Utf8TerminalUnderTheCLocale) {
  PtyOptions o = options();
  o.lang = "C";
  start(o);
  run_->type(
      "a\xc3\xa9"
      "z");
  expectShows(
      "a\xc3\xa9"
      "z",
      3);
  run_->type(std::string(kHome) + "\x1b[3~");
  expectShows(
      "\xc3\xa9"
      "z",
      0);
  if (!redirected()) {
    EXPECT_TRUE(screen()
                    .row(originRow_ - screen().scrolled)
                    .ends_with(std::string(kFlagPrompt) + "\xc3\xa9"
                                                          "z"));
  }
  breakAndEnd();
}

// The keys typed while the terminal was still canonical: the line discipline
// made a LF of Enter.
TEST_P(OnTerminal, EnterTypedBeforeTheStartIsEnter) {
  PtyOptions o = options();
  o.typedBeforeStart = "0\r";
  run_ = std::make_unique<PtyRun>(o);
  readings_ = 1;  // the flag entry read the typed-ahead line
  waitReading(kCoefficientPrompt);
  run_->type("1,2,3\r");
  waitReading("(Y/N) ? ");
  if (redirected()) {
    EXPECT_NE(run_->output().find(std::string(kFlagPrompt) + "0\r\n"), std::string::npos) << run_->output();
  }
  breakAndEnd();
}

TEST_P(OnTerminal, LoneCtrlDAtALiveTerminalIsTyped) {
  start();
  run_->type("1");
  expectShows("1", 1);
  // (With standard output redirected, the first key asks where the line
  // starts: that answer is in first.)
  ASSERT_TRUE(run_->waitFor([&] { return !run_->answersOnTheWay() && run_->waitingForInput(); }));
  const int asked = screen().cursorReports;
  run_->type("\x04");
  expectShows("1\u2666", 2);
  EXPECT_EQ(screen().cursorReports, asked + 1);
  // The answer went to the program, not into the line.
  run_->type("2");
  expectShows(
      "1\u2666"
      "2",
      3);
  breakAndEnd();
}

// Behind a slow link (ssh over a slow line) every answer comes late, past
// the wait's floor (the program's first second, lowered here so that the case
// takes a quarter of the time): the questions at start (the terminal's kind,
// and its character set where the locale does not say UTF-8) time out, but
// their late answers show the round trip, and the later questions wait for
// theirs. A lone Ctrl-D is typed, not taken for a terminal that has gone, and
// a resize draws the line for the new width.
TEST_P(OnTerminal, SlowLinkAnswersAreAwaited) {
  for (const char* lang : {"C", "C.UTF-8"}) {
    readings_ = 0;
    PtyOptions o = options();
    o.binary = VESKAR_QUICK_ANSWERS;
    o.lang = lang;
    o.answerDelay = test::kQuickAnswerFloor * 3 / 2;
    start(o);
    ASSERT_TRUE(run_->waitFor([&] { return !run_->answersOnTheWay() && run_->waitingForInput(); }));
    run_->type("0\r");
    waitReading(kCoefficientPrompt);
    run_->type("1");
    expectShows("1", 1);
    // (With standard output redirected, the first key asks where the line
    // starts: that answer is in first.)
    ASSERT_TRUE(run_->waitFor([&] { return !run_->answersOnTheWay() && run_->waitingForInput(); }));
    const int asked = screen().cursorReports;
    run_->type("\x04");
    // The question, its late answer, and the program reading keys again.
    ASSERT_TRUE(run_->waitFor([&] {
      return screen().cursorReports > asked && !run_->answersOnTheWay() && run_->waitingForInput();
    }));
    ASSERT_FALSE(run_->exitedNow());
    run_->type("\x7f,5,6");
    expectShows("1,5,6", 5);
    run_->resize(25, 20);
    const std::string more(30, 'x');
    run_->type(more);
    expectShows("1,5,6" + more, 35);
    breakAndEnd();
  }
}

// The terminal's other end is gone, its owner sends one Ctrl-D and keeps it
// open: no answer comes, and the run ends as at the end of input, without
// waiting for a key at the closing prompt.
TEST_P(OnTerminal, LoneCtrlDUnansweredEndsTheInput) {
  PtyOptions o = options();
  o.answers = false;
  start(o);
  run_->type("0\r");
  waitReading(kCoefficientPrompt);
  run_->type("1,2");
  expectShows("1,2", 3);
  run_->type("\x04");
  expectInputPastEndAtTheCoefficients("ENTER A,B,C ? 1,2");
}

// Standard input from a file, the screen a terminal: the bytes are shown as
// if typed, and the end of the file is a run-time error, reported without the
// closing prompt; the terminal (its cursor) is left as it was.
TEST_P(OnTerminal, RedirectedInputShownAsTypedUntilItsEnd) {
  PtyOptions o;
  o.binary = VESKAR_BINARY;
  o.redirectOutput = redirected();
  o.input = "0\r\n1,2\b3";
  run_ = std::make_unique<PtyRun>(o);
  expectInputPastEndAtTheCoefficients("ENTER A,B,C ? 1,3");
  if (!redirected()) {
    EXPECT_FALSE(run_->screenShows("Hit any key"));
  }
}

}  // namespace
}  // namespace veskar

namespace veskar {
namespace {

int rowStartingWith(const VtermScreen& s, std::string_view text) {
  for (int r = 0; r < s.rows(); ++r) {
    if (s.row(r).starts_with(text)) return r;
  }
  return -1;
}

// "veskar | tee log": standard output is a pipe whose reader copies it to the
// terminal. The line starts after the prompt that the terminal shows, wraps
// there, and each entry shows once.
TEST(CopiedOutput, LineStartsAfterTheCopiedPromptAndShowsOnce) {
  PtyOptions o;
  o.binary = VESKAR_BINARY;
  o.copyOutput = true;
  PtyRun run(o);
  VtermScreen& s = run.screen();
  ASSERT_TRUE(run.waitFor([&] { return s.cursorShown >= 1 && run.screenShows("OUTPUT TO PRINTER ?"); }))
      << s.dump();
  run.type("0\r");
  ASSERT_TRUE(run.waitFor([&] { return s.cursorShown >= 2 && run.screenShows("ENTER A,B,C ?"); }))
      << s.dump();
  for (int r = 0; r < s.rows(); ++r) EXPECT_NE(s.row(r), "0") << s.dump();
  const int row = rowStartingWith(s, "2 = 1 + OUTPUT TO PRINTER ? 0");
  EXPECT_GE(row, 0) << s.dump();

  // 67 characters from column 14: the last one wraps onto the next row.
  const std::string text = "1,5," + std::string(62, ' ') + "6";
  run.type(text);
  ASSERT_TRUE(run.waitFor([&] { return s.cursorCol() == 1 && run.screenShows("ENTER A,B,C ? 1,5,"); }))
      << s.dump();
  const int entry = rowStartingWith(s, "ENTER A,B,C ? 1,5,");
  EXPECT_EQ(s.row(entry + 1), "6");
  run.type(std::string(kHome) + "2");
  EXPECT_TRUE(run.waitFor([&] {
    return s.row(entry).starts_with("ENTER A,B,C ? 2,5,") && s.cursorRow() == entry && s.cursorCol() == 15;
  })) << s.dump();
  run.type("\r");
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("(Y/N) ?") && s.cursorShown >= 3; })) << s.dump();
  EXPECT_EQ(rowStartingWith(s, "2,5,"), -1) << s.dump();
  EXPECT_TRUE(s.row(entry).starts_with("ENTER A,B,C ? 2,5,")) << s.dump();
  run.type("n\r");
  const int status = run.waitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(run.output().find("ENTER A,B,C ? 2,5," + std::string(62, ' ') + "6\r\n"), std::string::npos)
      << run.output();
  EXPECT_EQ(run.output().find("\x1b[6n"), std::string::npos);
}

// A terminal left non-blocking by an earlier program answers EAGAIN while its
// reader is behind: the output waits for it, none is lost. The reader here
// reads nothing until the program has filled the terminal's buffer and waits.
TEST(NonBlockingTerminal, OutputWaitsForTheReaderInsteadOfBeingDropped) {
  const std::string input = "1\r\n720,1,720\r\n";
  const std::string transcript = test::runSession(input + "n\r\n").out;
  const std::string_view question = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
  const std::size_t end = transcript.find(question);
  ASSERT_NE(end, std::string::npos);
  // Well beyond what the kernel holds for a terminal.
  ASSERT_GT(end, std::size_t{200000});
  const auto lines = static_cast<int>(std::count(transcript.begin(), transcript.begin() + end, '\n'));

  PtyOptions o;
  o.binary = VESKAR_BINARY;
  o.nonBlocking = true;
  PtyRun run(o);
  ASSERT_TRUE(run.waitFor([&] { return run.screen().cursorShown >= 1; }));
  run.type("1\r");
  ASSERT_TRUE(run.waitFor([&] { return run.screen().cursorShown >= 2; }));
  run.type("720,1,720\r");
  const auto deadline = std::chrono::steady_clock::now() + PtyRun::kDeadline;
  while (!(run.unreadOutput() > 2048 && run.waitingForInput()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(run.waitingForInput());
  EXPECT_TRUE(run.waitFor([&] { return run.screen().cursorShown >= 3; })) << run.screen().dump();
  // Every line arrived: the rows scrolled off and the cursor's row count them.
  EXPECT_EQ(run.screen().scrolled + run.screen().cursorRow(), lines);
  EXPECT_EQ(run.screen().row(run.screen().cursorRow()), question.substr(0, question.size() - 1));
  run.type("n\r");
  const int status = run.waitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A dumb terminal (TERM=dumb, or no TERM at all) gets no escape sequence:
// typing writes the characters, Backspace at the end BS SP BS, other edits
// rewrite the line after a CR. The screen ends as the dialogue's own bytes
// show it.
class DumbTerminal : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Term, DumbTerminal, ::testing::Values("dumb", ""),
                         [](const auto& info) { return std::string(*info.param ? "Dumb" : "Unset"); });

TEST_P(DumbTerminal, EditsWithoutAnyEscapeSequence) {
  PtyOptions o;
  o.binary = VESKAR_BINARY;
  o.term = GetParam();
  PtyRun run(o);
  VtermScreen& screen = run.screen();
  auto cursorRow = [&] { return screen.row(screen.cursorRow()); };
  auto reading = [&](std::string_view prompt) {
    return run.waitFor([&] { return cursorRow().starts_with(prompt) && run.waitingForInput(); });
  };
  ASSERT_TRUE(reading("2 = 1 + OUTPUT TO PRINTER ?")) << screen.dump();
  run.type("0\r");
  ASSERT_TRUE(reading("ENTER A,B,C ?")) << screen.dump();
  run.type("1,5,x");
  ASSERT_TRUE(run.waitFor([&] { return cursorRow() == "ENTER A,B,C ? 1,5,x"; })) << screen.dump();
  const std::size_t before = run.received().size();
  run.type(kBackspace);
  ASSERT_TRUE(run.waitFor([&] { return cursorRow() == "ENTER A,B,C ? 1,5," && screen.cursorCol() == 18; }))
      << screen.dump();
  EXPECT_EQ(run.received().substr(before), "\b \b");
  run.type("6");
  EXPECT_TRUE(run.waitFor([&] { return cursorRow() == "ENTER A,B,C ? 1,5,6" && screen.cursorCol() == 19; }))
      << screen.dump();
  run.type(std::string(kHome) + std::string(kInsert) + "2");
  EXPECT_TRUE(run.waitFor([&] { return cursorRow() == "ENTER A,B,C ? 21,5,6" && screen.cursorCol() == 15; }))
      << screen.dump();
  run.type("\x1b");
  ASSERT_TRUE(run.waitFor([&] { return cursorRow() == "ENTER A,B,C ?" && screen.cursorCol() == 14; }))
      << screen.dump();
  run.type("1,5,6\r");
  ASSERT_TRUE(reading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?")) << screen.dump();
  run.type("n\r");
  const int status = run.waitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.received().find('\x1b'), std::string::npos);
  const VtermScreen dialogue(o.rows, o.cols, test::runSession("0\r\n1,5,6\r\nn\r\n").out);
  EXPECT_EQ(screen.dump(), dialogue.dump());
  EXPECT_TRUE(test::sameSettings(run.termios(), run.initialTermios()));
}

}  // namespace
}  // namespace veskar
