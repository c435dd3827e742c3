// SPDX-License-Identifier: MIT
// The line editor in tmux, a terminal that rewraps its lines when resized:
// the line keeps following the terminal's width, with standard output on the
// terminal and redirected.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/process_watch.h"
#include "support/pty_run.h"
#include "support/tmux_session.h"
#include "support/tools.h"

namespace veskar {
namespace {

using test::TmuxSession;

class InTmux : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (const std::string why = TmuxSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
    std::string path = (std::filesystem::temp_directory_path() / "veskar-tmux-out-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    outPath_ = path;
  }
  void TearDown() override { ::unlink(outPath_.c_str()); }

  std::string command() const {
    return std::string("exec ") + VESKAR_BINARY + (GetParam() ? " > " + outPath_ : "");
  }

  std::string outPath_;
};

INSTANTIATE_TEST_SUITE_P(Output, InTmux, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Redirected" : "OnTerminal"; });

// The row showing text, or -1.
int rowOf(const std::vector<std::string>& rows, const std::string& text) {
  const auto it = std::find(rows.begin(), rows.end(), text);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

TEST_P(InTmux, LineFollowsATerminalThatRewrapsOnResize) {
  const bool redirected = GetParam();
  // What the terminal shows before the typed text: the prompt, or nothing
  // when it went to the redirected output.
  const std::string prefix = redirected ? "" : "ENTER A,B,C ? ";
  TmuxSession t(command(), 80, 25);
  // The pane's cursor is visible before the program starts: wait until the
  // program itself waits for a key with its terminal raw, as keys typed
  // before would pass the line discipline (Enter as LF, which the editor
  // ignores); a process that has not yet reached the program can wait in a
  // read too (the loader's).
  ASSERT_TRUE(t.waitFor([&] { return t.cursorVisible() && test::waitsForKey(t.panePid()); }));
  t.sendKeys("0", true);
  t.sendKeys("Enter");
  const std::string digits = "1234567890123456789012345678901234567890";
  ASSERT_TRUE(t.waitFor([&] {
    return t.cursorVisible() && t.cursorX() == static_cast<int>(prefix.size()) &&
           (redirected ? t.cursorY() == 1 : rowOf(t.rows(), "ENTER A,B,C ?") == t.cursorY());
  }));
  t.sendKeys(digits, true);
  t.sendKeys("Left");
  t.sendKeys("Left");
  t.sendKeys("Left");
  const std::size_t cursor = prefix.size() + 37;
  ASSERT_TRUE(t.waitFor([&] { return t.cursorX() == static_cast<int>(cursor); }));

  // Narrower: the terminal puts the line on two rows of 30, and the next
  // character lands in the cell of text position 37.
  t.resize(30, 25);
  std::string line = prefix + digits;
  line.insert(cursor, "X");
  line.erase(cursor + 1, 1);
  t.sendKeys("X", true);
  EXPECT_TRUE(t.waitFor([&] {
    const auto rows = t.rows();
    const int r = rowOf(rows, line.substr(0, 30));
    return r >= 0 && r + 1 < static_cast<int>(rows.size()) && rows[r + 1] == line.substr(30) &&
           t.cursorY() == r + 1 && t.cursorX() == static_cast<int>(cursor + 1 - 30);
  })) << line;

  // Wider again: one row, and the next character follows.
  t.resize(100, 25);
  line.insert(cursor + 1, "Y");
  line.erase(cursor + 2, 1);
  t.sendKeys("Y", true);
  EXPECT_TRUE(t.waitFor([&] {
    const int r = rowOf(t.rows(), line);
    return r >= 0 && t.cursorY() == r && t.cursorX() == static_cast<int>(cursor + 2);
  })) << line;

  // The end: Ctrl-C, and at the terminal a key for the closing prompt.
  t.sendKeys("C-c");
  if (!redirected) {
    ASSERT_TRUE(t.waitFor([&] { return rowOf(t.rows(), "Hit any key to return to system") >= 0; }));
    // Keys during the closing prompt's pause do not count: send until one does.
    t.waitFor([&] {
      t.sendKeys("x", true);
      return rowOf(t.rows(), "Hit any key to return to system") < 0;
    });
  }
}

// Resizes that a terminal which rewraps its rows makes hard to read: a new
// width that divides the old one (the cursor's column then fits rows kept as
// well as rows rewrapped), and a width below the prompt's, then wider again.
// After each, the prompt and the line stand once, wrapped at the width, and
// the next key lands at the cursor.
struct ResizeRound {
  const char* name;
  bool question;     // at the Y/N question, else at the coefficients
  std::string text;  // typed
  int lefts;         // then the cursor moved left so often
  std::vector<int> widths;
};

void PrintTo(const ResizeRound& r, std::ostream* os) { *os << r.name; }

const ResizeRound kResizeRounds[] = {
    // 14 + 70 characters: the cursor in column 5 of the second row at 80
    // columns, and in column 5 at 40 whichever way the rows went.
    {"WidthDividingTheOldOne", false, std::string(70, '7'), 0, {40}},
    {"WidthDividingTheOldOneCursorInside", false, std::string(75, '7'), 3, {40}},
    {"WidthDividingTheOldOneAndBack", false, std::string(70, '7'), 0, {40, 80}},
    // The question is 43 characters wide.
    {"BelowThePromptAndBack", true, "y", 0, {40, 80}},
    {"BelowThePromptTwiceAndBack", true, "yes", 1, {40, 30, 80}},
};

// kindKnown: else the line may be drawn below a stale copy of its prompt's
// rows, but every row of earlier output stays.
struct RoundOptions {
  // Else the line may be drawn below a stale copy of its prompt's rows, but
  // every row of earlier output stays.
  bool kindKnown = true;
  // The program runs away from the pane's processes (under mosh-server) and
  // writes its number here.
  std::string pidFile;
  // The pane shows rows of its own below the line (vim's status line).
  bool rowsBelow = false;
  // Neovim 0.7 hides the pane's cursor and draws one of its own.
  bool cursorShown = true;
};

void resizeRound(const ResizeRound& c, const std::string& command, const RoundOptions& options = {});

class ResizeInTmux : public ::testing::TestWithParam<ResizeRound> {};

INSTANTIATE_TEST_SUITE_P(Rounds, ResizeInTmux, ::testing::ValuesIn(kResizeRounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ResizeInTmux, PromptAndLineStandOnceAtEachWidth) {
  resizeRound(GetParam(), std::string("exec ") + VESKAR_BINARY);
}

// The same rounds with tmux as a terminal of no known kind: neither TMUX nor
// TERM names it, and a relay withholds its answer to the secondary device
// attributes and to XTVERSION, the answers that tell tmux apart. What stays
// is a terminal that rewraps its rows and answers the cursor position: where
// the cursor's column fits both kinds, the display's choice for the unknown
// is what these rounds see.
class ResizeInTmuxOfNoKnownKind : public ::testing::TestWithParam<ResizeRound> {};

INSTANTIATE_TEST_SUITE_P(Rounds, ResizeInTmuxOfNoKnownKind, ::testing::ValuesIn(kResizeRounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ResizeInTmuxOfNoKnownKind, PromptAndLineStandOnceAtEachWidth) {
#ifdef VESKAR_EMULATED
  GTEST_SKIP() << "the identity relay is built for the target, not for this machine";
#else
  resizeRound(
      GetParam(),
      std::string("exec env -u TMUX TERM=xterm-256color ") + VESKAR_IDENTITY_RELAY + " " + VESKAR_BINARY,
      RoundOptions{false, "", false, true});
#endif
}

// Terminals that keep their rows, run inside tmux: vim's and neovim's
// :terminal (libvterm) and mosh.
enum class Inner : std::uint8_t { vim, neovim, mosh };

struct InnerRound {
  Inner inner;
  ResizeRound round;
};

void PrintTo(const InnerRound& r, std::ostream* os) { *os << r.round.name; }

const ResizeRound kInnerRounds[] = {
    {"TwoRowsThroughFourWidths", false, std::string(70, '7'), 0, {40, 80, 60, 80}},
    {"BelowThePromptAndBack", true, "y", 0, {40, 80}},
};

// Whether vim has its :terminal (vim-tiny has not).
bool vimHasTerminal() {
  FILE* version = ::popen("vim --version 2>/dev/null", "r");
  if (!version) return false;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, version)) > 0;) text.append(buf, n);
  ::pclose(version);
  return text.find("+terminal") != std::string::npos;
}

std::vector<InnerRound> innerRounds() {
  std::vector<InnerRound> all;
  for (const Inner inner : {Inner::vim, Inner::neovim, Inner::mosh}) {
    for (const ResizeRound& r : kInnerRounds) {
      // Neovim 0.7 scrolls its window sideways once the cursor has stood
      // past the width of a narrower window: the question's round cannot be
      // read through its window.
      if (inner != Inner::neovim || !r.question) all.push_back({inner, r});
    }
  }
  return all;
}

class ResizeInsideTmux : public ::testing::TestWithParam<InnerRound> {};

std::string innerRoundName(const ::testing::TestParamInfo<InnerRound>& info) {
  constexpr const char* kNames[] = {"Vim", "Neovim", "Mosh"};
  return std::string(kNames[static_cast<int>(info.param.inner)]) + info.param.round.name;
}

INSTANTIATE_TEST_SUITE_P(Rounds, ResizeInsideTmux, ::testing::ValuesIn(innerRounds()), innerRoundName);

TEST_P(ResizeInsideTmux, PromptAndLineStandOnceAtEachWidth) {
  const InnerRound& r = GetParam();
  const std::string program = std::string(" ") + VESKAR_BINARY;
  switch (r.inner) {
    case Inner::vim:
      if (test::findTool("vim").empty() || !vimHasTerminal())
        GTEST_SKIP() << "no vim with :terminal (Debian: vim)";
      resizeRound(r.round, "exec vim -N -u NONE -i NONE -c 'terminal ++curwin" + program + "'",
                  RoundOptions{true, "", true, true});
      break;
    case Inner::neovim:
      if (test::findTool("nvim").empty()) GTEST_SKIP() << "no nvim on PATH (Debian: neovim)";
      resizeRound(r.round, "exec nvim -u NONE -i NONE -c 'terminal" + program + "' -c startinsert",
                  RoundOptions{true, "", true, false});
      break;
    case Inner::mosh: {
      if (test::findTool("mosh-server").empty() || test::findTool("mosh-client").empty()) {
        GTEST_SKIP() << "no mosh-server or mosh-client on PATH (Debian: mosh)";
      }
      // mosh-server starts the program in the background and tells the
      // client where to connect; the program writes its number first.
      std::string dir = (std::filesystem::temp_directory_path() / "veskar-mosh-XXXXXX").string();
      ASSERT_TRUE(::mkdtemp(dir.data()));
      const std::string pidFile = dir + "/pid";
      std::ofstream(dir + "/run") << "export LC_ALL=C.UTF-8\n"
                                  << "connect=$(mosh-server new -i 127.0.0.1 -- /bin/sh -c 'echo $$ > "
                                  << pidFile << "; exec" << program << "' | grep '^MOSH CONNECT')\n"
                                  << "set -- $connect\n"
                                  << "MOSH_KEY=$4 exec mosh-client 127.0.0.1 $3\n";
      resizeRound(r.round, "exec /bin/sh " + dir + "/run", RoundOptions{true, pidFile, false, true});
      std::filesystem::remove_all(dir);
      break;
    }
  }
}

void resizeRound(const ResizeRound& c, const std::string& command, const RoundOptions& options) {
  if (const std::string why = TmuxSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
  TmuxSession t(command, 80, 25);
  // The program itself, also where the pane runs it through another process.
  pid_t program = -1;
  ASSERT_TRUE(t.waitFor([&] {
    if (!options.pidFile.empty()) {
      std::ifstream(options.pidFile) >> program;
    } else {
      program = t.panePid();
      if (!test::runsExecutable(program, VESKAR_TARGET))
        program = test::findDescendant(program, VESKAR_TARGET);
    }
    return program > 0 && (t.cursorVisible() || !options.cursorShown) && test::waitsForKey(program);
  }));
  t.sendKeys("0", true);
  t.sendKeys("Enter");
  std::string prompt = "ENTER A,B,C ? ";
  const auto reading = [&](const std::string& start) {
    return t.waitFor([&] {
      const auto rows = t.rows();
      const auto y = static_cast<std::size_t>(t.cursorY());
      // (The rows are read without their trailing blanks.)
      return (t.cursorVisible() || !options.cursorShown) && y < rows.size() &&
             rows[y].starts_with(start.substr(0, start.size() - 1)) && test::waitsForKey(program);
    });
  };
  ASSERT_TRUE(reading(prompt));
  if (c.question) {
    t.sendKeys("1,5,6", true);
    t.sendKeys("Enter");
    prompt = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
    ASSERT_TRUE(reading(prompt));
  }
  t.sendKeys(c.text, true);
  for (int i = 0; i < c.lefts; ++i) t.sendKeys("Left");
  std::string all = prompt + c.text;
  std::size_t cursor = prompt.size() + c.text.size() - static_cast<std::size_t>(c.lefts);
  const auto screenText = [&] {
    std::string out;
    for (const std::string& row : t.rows()) out += "|" + row + "|\n";
    return out;
  };
  ASSERT_TRUE(t.waitFor([&] { return t.cursorX() == static_cast<int>(cursor % 80); })) << screenText();
  // Rows of earlier output, narrower than every width.
  std::vector<std::string> earlierRows = {"2 = 1 + OUTPUT TO PRINTER ? 0", "FORM MUST BE AX^2 + BX + C"};
  if (c.question) earlierRows.emplace_back("( 1 X + 2 )  ( 1 X + 3 )");
  char next = 'A';
  for (const int width : c.widths) {
    SCOPED_TRACE("width " + std::to_string(width));
    t.resize(width, 25);
    // A key typed at the cursor: it replaces the character there.
    t.sendKeys(std::string(1, next), true);
    if (cursor < all.size()) {
      all[cursor] = next;
    } else {
      all += next;
    }
    ++cursor;
    ++next;
    const auto w = static_cast<std::size_t>(width);
    EXPECT_TRUE(t.waitFor([&] {
      const auto rows = t.rows();
      // The live line is the last copy.
      const auto last = std::find(rows.rbegin(), rows.rend(), all.substr(0, w));
      const int first = last == rows.rend() ? -1 : static_cast<int>(rows.rend() - last) - 1;
      if (first < 0) return false;
      const auto above = rows.begin() + first;
      for (const std::string& earlier : earlierRows) {
        if (std::find(rows.begin(), above, earlier) == above) return false;
      }
      for (std::size_t r = 1; r * w < all.size(); ++r) {
        const std::size_t at = static_cast<std::size_t>(first) + r;
        if (at >= rows.size() || rows[at] != all.substr(r * w, w)) return false;
      }
      // The prompt's start once, and nothing of the line below it.
      const auto starts = std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
        return row.starts_with(prompt.substr(0, 10));
      });
      const std::size_t below = static_cast<std::size_t>(first) + (all.size() - 1) / w + 1;
      const bool blankBelow =
          std::all_of(rows.begin() + static_cast<std::ptrdiff_t>(std::min(below, rows.size())), rows.end(),
                      [](const std::string& row) { return row.empty(); });
      return (starts == 1 || !options.kindKnown) && (blankBelow || options.rowsBelow) &&
             t.cursorY() == first + static_cast<int>(cursor / w) &&
             t.cursorX() == static_cast<int>(cursor % w);
    })) << all
        << "\n"
        << screenText() << "cursor " << t.cursorY() << "," << t.cursorX();
  }
  ASSERT_TRUE(test::signalProcess(program, SIGTERM));
}

// The program started from an interactive shell in tmux, as a user starts
// it: a job of the shell's, stopped and continued by the shell's job control.
class UnderShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = TmuxSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash (Debian: bash)";
    tmux_ = std::make_unique<TmuxSession>("exec env PS1='$ ' /bin/bash --norc --noprofile -i", 80, 25);
    shell_ = tmux_->panePid();
    ASSERT_TRUE(tmux_->waitFor([&] { return test::waitsForKey(shell_); }));
  }

  // A command line typed at the shell's prompt.
  void shellLine(const std::string& line) {
    ASSERT_TRUE(tmux_->waitFor([&] { return test::waitsForKey(shell_); }));
    tmux_->sendKeys(line, true);
    tmux_->sendKeys("Enter");
  }

  // The program started as the shell's foreground job, waiting at its first
  // prompt.
  void startProgram(const std::string& settings = "") {
    shellLine(settings + VESKAR_BINARY);
    ASSERT_TRUE(tmux_->waitFor([&] { return (program_ = test::findDescendant(shell_, VESKAR_TARGET)) > 0; }));
    waitReading("2 = 1 + OUTPUT TO PRINTER ?");
  }

  // The prompt on the cursor's row, the program waiting for a key.
  void waitReading(const std::string& prompt) {
    ASSERT_TRUE(tmux_->waitFor([&] {
      const auto rows = tmux_->rows();
      const auto y = static_cast<std::size_t>(tmux_->cursorY());
      return y < rows.size() && rows[y].starts_with(prompt) && test::waitsForKey(program_);
    })) << screenText();
  }

  std::string cursorRow() {
    const auto rows = tmux_->rows();
    const auto y = static_cast<std::size_t>(tmux_->cursorY());
    return y < rows.size() ? rows[y] : std::string();
  }

  bool shows(const std::string& text) {
    for (const std::string& row : tmux_->rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string screenText() {
    std::string out;
    for (const std::string& row : tmux_->rows()) out += "|" + row + "|\n";
    return out;
  }

  bool stopped() { return test::processState(program_) == 'T'; }
  bool raw() {
    const auto t = test::inputTerminalSettings(program_);
    return t && (t->c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }
  // The program has taken every signal sent to it and waits again, running.
  bool settled() {
    return test::processState(program_) == 'S' && !test::signalPending(program_, SIGCONT) &&
           !test::signalPending(program_, SIGTSTP) && test::processWaitsForInput(program_);
  }
  void expectStatus(int status) {
    shellLine("echo status $?");
    EXPECT_TRUE(tmux_->waitFor([&] { return shows("status " + std::to_string(status)); })) << screenText();
  }
  bool inForeground() {
    const test::ProcessGroups g = test::processGroups(program_);
    return g.own > 0 && g.own == g.terminalForeground;
  }

  // Ctrl-C at a prompt, a key at the closing prompt; the shell then tells the
  // status.
  void breakAndEnd() {
    tmux_->sendKeys("C-c");
    ASSERT_NO_FATAL_FAILURE(keyAtTheClosingPrompt());
    expectStatus(130);
  }

  // Once the closing prompt waits for its key, a key.
  void keyAtTheClosingPrompt() {
    ASSERT_TRUE(tmux_->waitFor([&] {
      return shows("Hit any key to return to system") && test::waitsForKey(program_);
    })) << screenText();
    tmux_->sendKeys("x", true);
  }

  // The program at the coefficient prompt with "1,5" typed, then stopped
  // from outside (SIGTSTP) and the shell back at its prompt.
  void stopWithALineTyped() {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    tmux_->sendKeys("0", true);
    tmux_->sendKeys("Enter");
    waitReading("ENTER A,B,C ?");
    tmux_->sendKeys("1,5", true);
    ASSERT_TRUE(tmux_->waitFor([&] { return cursorRow() == "ENTER A,B,C ? 1,5"; })) << screenText();
    ASSERT_TRUE(test::signalProcess(program_, SIGTSTP));
    ASSERT_TRUE(tmux_->waitFor([&] { return stopped() && shows("Stopped"); })) << screenText();
  }

  std::unique_ptr<TmuxSession> tmux_;
  pid_t shell_ = -1;
  pid_t program_ = -1;
};

// Stopped from outside and brought back with fg at a prompt: raw mode again
// (Enter is CR, keys are not echoed) and the line as it was.
TEST_F(UnderShell, StoppedAtAPromptAndBroughtBackWithFg) {
  ASSERT_NO_FATAL_FAILURE(stopWithALineTyped());
  shellLine("fg");
  waitReading("ENTER A,B,C ? 1,5");
  tmux_->sendKeys(",6", true);
  tmux_->sendKeys("Enter");
  ASSERT_TRUE(tmux_->waitFor([&] { return shows("( 1 X + 2 )  ( 1 X + 3 )"); })) << screenText();
  waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
  breakAndEnd();
}

// The keypad is in application mode while the program runs, so that its
// Enter (a LF from tmux otherwise, which the editor ignores) accepts the line;
// every way the run ends gives the terminal its normal keypad back.
TEST_F(UnderShell, KeypadEnterAcceptsAndEveryEndResetsTheKeypad) {
  struct End {
    const char* name;
    std::string settings;
    std::function<void()> end;
    int status;
  };
  const End ends[] = {
      {"normal end", "",
       [this] {
         tmux_->sendKeys("1,5,6", true);
         tmux_->sendKeys("KPEnter");
         waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
         tmux_->sendKeys("n", true);
         tmux_->sendKeys("KPEnter");
       },
       0},
      {"break", "",
       [this] {
         tmux_->sendKeys("C-c");
         keyAtTheClosingPrompt();
       },
       130},
      {"run-time error", "VESKAR_PRINTER=/nonexistent/veskar-printer ",
       [this] {
         tmux_->sendKeys("1,-5,6", true);
         tmux_->sendKeys("KPEnter");
         keyAtTheClosingPrompt();
       },
       68},
      {"SIGTERM", "", [this] { ASSERT_TRUE(test::signalProcess(program_, SIGTERM)); }, 128 + SIGTERM},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    ASSERT_NO_FATAL_FAILURE(startProgram(e.settings));
    EXPECT_TRUE(tmux_->keypadApplicationMode());
    tmux_->sendKeys(e.status == 68 ? "2" : "0", true);
    tmux_->sendKeys("KPEnter");
    waitReading("ENTER A,B,C ?");
    ASSERT_NO_FATAL_FAILURE(e.end());
    expectStatus(e.status);
    EXPECT_FALSE(tmux_->keypadApplicationMode());
    EXPECT_TRUE(tmux_->cursorVisible());
    tmux_->sendKeys("clear", true);
    tmux_->sendKeys("Enter");
    ASSERT_TRUE(tmux_->waitFor([&] { return !shows("status"); }));
  }
}

// Stopped in the middle of a search (here held up by a printer that takes
// nothing) and brought back with fg: raw mode is back at once, not only at the
// next prompt.
TEST_F(UnderShell, StoppedDuringASearchIsRawAgainAtFg) {
  ASSERT_NO_FATAL_FAILURE(startProgram("VESKAR_PRINTER='|exec sleep 600' VESKAR_PRINTER_TIMEOUT=600 "));
  tmux_->sendKeys("2", true);
  tmux_->sendKeys("Enter");
  waitReading("ENTER A,B,C ?");
  tmux_->sendKeys("720720,1,720720", true);
  tmux_->sendKeys("Enter");
  pid_t printer = -1;
  // Held up: the statement that found the printer's pipe full waits.
  const auto heldUp = [&] {
    return test::processState(program_) == 'S' && !test::signalPending(program_, SIGCONT) &&
           !test::signalPending(program_, SIGTSTP) && test::processIsBlocked(program_);
  };
  ASSERT_TRUE(tmux_->waitFor([&] {
    printer = test::findDescendant(program_, "/bin/sleep");
    return printer > 0 && heldUp();
  }));
  ASSERT_TRUE(test::signalProcess(program_, SIGTSTP));
  ASSERT_TRUE(tmux_->waitFor([&] { return stopped() && shows("Stopped"); })) << screenText();
  shellLine("fg");
  EXPECT_TRUE(tmux_->waitFor([&] { return inForeground() && heldUp() && raw(); })) << screenText();
  EXPECT_FALSE(shows("(Y/N)"));
  // The printer gone, the held statement goes on; its end is judged once the
  // dialogue is over.
  ASSERT_TRUE(test::signalProcess(printer, SIGKILL));
  ASSERT_TRUE(tmux_->waitFor([&] { return shows("(Y/N)") && test::processWaitsForInput(program_); }))
      << screenText();
  tmux_->sendKeys("N", true);
  tmux_->sendKeys("Enter");
  expectStatus(57);
}

// Continued in the background (bg), the program draws nothing over the
// shell's screen; a read there stops it (SIGTTIN), and when fg brings it back
// that read does not wait on in cooked mode: the line is drawn again and keys
// arrive raw.
TEST_F(UnderShell, ContinuedInTheBackgroundDrawsNothingAndComesBackRawWithFg) {
  ASSERT_NO_FATAL_FAILURE(stopWithALineTyped());
  shellLine("bg");
  ASSERT_TRUE(tmux_->waitFor([&] { return settled() && !inForeground(); })) << screenText();
  // Whatever the program drew on its SIGCONT stands before the marker.
  shellLine("echo marker");
  ASSERT_TRUE(tmux_->waitFor([&] { return shows("marker") && test::waitsForKey(shell_); }));
  {
    const auto rows = tmux_->rows();
    bool afterStop = false;
    for (const std::string& row : rows) {
      if (row.find("Stopped") != std::string::npos) afterStop = true;
      if (afterStop) {
        EXPECT_EQ(row.find("ENTER A,B,C"), std::string::npos) << screenText();
      }
    }
  }
  // A line typed while another job has the terminal reaches the program's
  // read in the background, which stops it.
  shellLine("sleep 600");
  pid_t sleeper = -1;
  ASSERT_TRUE(tmux_->waitFor([&] {
    sleeper = test::findDescendant(shell_, "/bin/sleep");
    return sleeper > 0 && test::processWaitsForInput(sleeper) == false && test::processState(sleeper) == 'S';
  }));
  tmux_->sendKeys("true", true);
  tmux_->sendKeys("Enter");
  ASSERT_TRUE(tmux_->waitFor([&] { return stopped(); })) << screenText();
  ASSERT_TRUE(test::signalProcess(sleeper, SIGKILL));
  shellLine("fg");
  waitReading("ENTER A,B,C ? 1,5");
  EXPECT_TRUE(raw());
  tmux_->sendKeys(",6", true);
  tmux_->sendKeys("Enter");
  ASSERT_TRUE(tmux_->waitFor([&] { return shows("( 1 X + 2 )  ( 1 X + 3 )"); })) << screenText();
  waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
  breakAndEnd();
}

// The program as a terminal's own command: its process group is orphaned,
// so the kernel drops a stop signal. The terminal stays raw and the run goes
// on, whether the program is the session's leader or a child of a shell there.
class OrphanedGroup : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const std::string why = TmuxSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

INSTANTIATE_TEST_SUITE_P(Command, OrphanedGroup, ::testing::Values("exec %s", "%s; exit"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Exec" : "UnderSh"); });

TEST_P(OrphanedGroup, StopSignalLeavesTheTerminalRawAndTheRunGoesOn) {
  std::string command = GetParam();
  command.replace(command.find("%s"), 2, VESKAR_BINARY);
  TmuxSession t(command, 80, 25);
  pid_t program = -1;
  ASSERT_TRUE(t.waitFor([&] {
    program = t.panePid();
    if (!test::runsExecutable(program, VESKAR_TARGET)) program = test::findDescendant(program, VESKAR_TARGET);
    return program > 0 && test::waitsForKey(program);
  }));
  ASSERT_TRUE(test::signalProcess(program, SIGTSTP));
  ASSERT_TRUE(t.waitFor([&] {
    return test::processState(program) == 'S' && !test::signalPending(program, SIGTSTP) &&
           test::processWaitsForInput(program);
  }));
  const auto settings = test::inputTerminalSettings(program);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->c_lflag & (ICANON | ECHO | ISIG), 0u);
  // Enter still arrives as CR and accepts the entry.
  t.sendKeys("0", true);
  t.sendKeys("Enter");
  EXPECT_TRUE(t.waitFor([&] { return rowOf(t.rows(), "ENTER A,B,C ?") >= 0; }));
  ASSERT_TRUE(test::signalProcess(program, SIGTERM));
}

}  // namespace
}  // namespace veskar
