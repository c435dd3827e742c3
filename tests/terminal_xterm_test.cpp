// SPDX-License-Identifier: MIT
// The line editor in real X terminals (xterm, rxvt-unicode, st) with their
// default settings: the keys as each terminal itself encodes them, typed
// through the X server, and what each gets back at the end. Skipped where X
// or the terminal cannot start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_watch.h"
#include "support/tools.h"
#include "support/xterm_session.h"

namespace veskar {
namespace {

using test::X11Terminal;
using test::XtermOptions;
using test::XtermSession;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class InXterm : public ::testing::Test {
 protected:
  // The program in the xterm; after it, a shell line shows how it ended, and
  // cat then shows what the terminal sends for the keys typed (with the
  // terminal as the program left it).
  void start(int cols = 80, int rows = 25, X11Terminal terminal = X11Terminal::xterm) {
    XtermOptions o;
    o.terminal = terminal;
    o.command = std::string(VESKAR_BINARY) + "; echo \"status $?\"; exec cat";
    o.cols = cols;
    o.rows = rows;
    o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    // Each terminal's own name; xterm's as its default settings give it.
    if (terminal == X11Terminal::xterm) o.env.push_back("TERM=xterm");
    x_ = std::make_unique<XtermSession>(o);
    if (!x_->unavailable().empty()) GTEST_SKIP() << x_->unavailable();
    ASSERT_TRUE(x_->waitFor([&] { return (program_ = x_->find(VESKAR_TARGET)) > 0; }));
  }

  // The prompt stands on the cursor's row, and the program waits for a key.
  void waitReading(const std::string& prompt) {
    ASSERT_TRUE(x_->waitFor([&] {
      const test::VtermScreen& s = x_->screen();
      return s.row(s.cursorRow()).starts_with(prompt) && s.cursorVisible && test::waitsForKey(program_);
    })) << x_->screen().dump();
  }

  // The row n above the cursor's shows text.
  bool rowIsAbove(const std::string& text, int n) {
    const test::VtermScreen& s = x_->screen();
    return s.cursorRow() >= n && s.row(s.cursorRow() - n) == text;
  }

  bool rowIs(const std::string& text) {
    const test::VtermScreen& s = x_->screen();
    return s.row(s.cursorRow()) == text;
  }

  void expectRow(const std::string& text, int cursorCol) {
    EXPECT_TRUE(x_->waitFor([&] { return rowIs(text) && x_->screen().cursorCol() == cursorCol; }))
        << "want \"" << text << "\" cursor " << cursorCol << "\n"
        << x_->screen().dump() << "cursor " << x_->screen().cursorCol();
  }

  // Ctrl-C, a key for the closing prompt: the shell line after the program
  // tells its status.
  void breakAndEnd() {
    x_->key("ctrl+c");
    ASSERT_TRUE(x_->waitFor([&] {
      return x_->screenShows("Hit any key to return to system") && test::waitsForKey(program_);
    })) << x_->screen().dump();
    x_->type("x");
    EXPECT_TRUE(x_->waitFor([&] { return x_->screenShows("status 130"); })) << x_->screen().dump();
  }

  std::unique_ptr<XtermSession> x_;
  pid_t program_ = -1;
};

TEST_F(InXterm, EntryTypedAndEditedWithXtermsKeys) {
  ASSERT_NO_FATAL_FAILURE(start());
  if (IsSkipped()) return;
  waitReading("2 = 1 + OUTPUT TO PRINTER ?");
  x_->type("0");
  x_->key("Return");
  waitReading("ENTER A,B,C ?");
  x_->type("1,5,x");
  x_->key("BackSpace");
  x_->type("6");
  expectRow("ENTER A,B,C ? 1,5,6", 19);
  x_->key("Home Insert");
  x_->type("2");
  expectRow("ENTER A,B,C ? 21,5,6", 15);
  x_->key("ctrl+Right Delete");
  expectRow("ENTER A,B,C ? 21,,6", 17);
  x_->key("Escape");
  expectRow("ENTER A,B,C ?", 14);
  x_->type("1,5,6");
  x_->key("Return");
  ASSERT_TRUE(x_->waitFor([&] { return x_->screenShows("( 1 X + 2 )  ( 1 X + 3 )"); }))
      << x_->screen().dump();
  waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
  breakAndEnd();
}

// xterm with its default settings sends Alt with a key as an 8-bit character
// (Alt-a as "á") and Ctrl-minus as a plain "-". While the program runs it
// asks for Esc-prefixed Alt (metaSendsEscape) and modifyOtherKeys, so that Alt
// with a letter, a digit, "-" or "=" and Ctrl-minus sound the bell as they
// should, and the keypad's Enter arrives as ESC O M. Every end gives xterm its
// own settings back: cat then shows what xterm sends for the same keys.
TEST_F(InXterm, AltAndCtrlWithSymbolsReachTheEditorAndEveryEndResetsTheModes) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "normal end");
    ASSERT_NO_FATAL_FAILURE(start());
    if (IsSkipped()) return;
    waitReading("2 = 1 + OUTPUT TO PRINTER ?");
    x_->type("0");
    x_->key("KP_Enter");
    waitReading("ENTER A,B,C ?");
    x_->type("12");
    expectRow("ENTER A,B,C ? 12", 16);
    for (const char* key : {"alt+a", "alt+1", "alt+minus", "alt+equal", "ctrl+minus"}) {
      const int bells = x_->screen().bells;
      x_->key(key);
      EXPECT_TRUE(x_->waitFor([&] { return x_->screen().bells == bells + 1; })) << key;
      expectRow("ENTER A,B,C ? 12", 16);
    }
    if (bySignal) {
      ASSERT_TRUE(test::signalProcess(program_, SIGTERM));
    } else {
      x_->key("Escape");
      x_->type("1,5,6");
      x_->key("Return");
      waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
      x_->type("n");
      x_->key("Return");
    }
    const std::string status = bySignal ? "status 143" : "status 0";
    ASSERT_TRUE(x_->waitFor([&] { return x_->screenShows(status); })) << x_->screen().dump();
    x_->key("alt+a ctrl+minus Return");
    EXPECT_TRUE(x_->waitFor([&] { return rowIsAbove("\u00e1-", 1); })) << x_->screen().dump();
  }
}

// The terminals whose screen is read back from their log, xterm and st.
class InLoggedTerminal : public InXterm, public ::testing::WithParamInterface<X11Terminal> {};

INSTANTIATE_TEST_SUITE_P(Terminals, InLoggedTerminal, ::testing::Values(X11Terminal::xterm, X11Terminal::st),
                         [](const auto& info) { return std::string(test::programOf(info.param)); });

// xterm and st keep their rows on a resize: narrower than the question and
// back, the question and its answer stand on one row again, once.
TEST_P(InLoggedTerminal, QuestionNarrowerThanItselfAndBackStandsOnOneRow) {
  ASSERT_NO_FATAL_FAILURE(start(80, 25, GetParam()));
  if (IsSkipped()) return;
  waitReading("2 = 1 + OUTPUT TO PRINTER ?");
  x_->type("0");
  x_->key("Return");
  waitReading("ENTER A,B,C ?");
  x_->type("1,5,6");
  x_->key("Return");
  const std::string question = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
  waitReading(question.substr(0, question.size() - 1));
  x_->type("y");
  ASSERT_TRUE(x_->resize(40, 25));
  expectRow(question.substr(40) + "y", static_cast<int>(question.size()) - 40 + 1);
  EXPECT_TRUE(rowIsAbove(question.substr(0, 40), 1)) << x_->screen().dump();
  ASSERT_TRUE(x_->resize(80, 25));
  x_->type("e");
  expectRow(question + "ye", static_cast<int>(question.size()) + 2);
  const test::VtermScreen& s = x_->screen();
  int shown = 0;
  for (int r = 0; r < s.rows(); ++r) shown += s.row(r).starts_with("DO YOU WANT") ? 1 : 0;
  EXPECT_EQ(shown, 1) << s.dump();
  EXPECT_EQ(s.row(s.cursorRow() + 1), "") << s.dump();
  breakAndEnd();
}

// What the terminal answers about the cursor style and mode 1036 (Alt sends
// ESC), asked by a small shell script before and after the run: the run gives
// back what the user had, a cursor set by a program before it and
// metaSendsEscape set in the resources included.
TEST_F(InXterm, CursorStyleAndAltModeAreGivenBackAsTheUserHadThem) {
  struct Setting {
    const char* name;
    std::vector<std::string> resources;
    std::string before;   // the command that sets the cursor first, if any
    std::string answers;  // what the probe shows before the run
  };
  const Setting settings[] = {
      {"defaults", {}, "", "^P1$r2 q^\\^[?1036;2$y"},
      {"metaSendsEscape and a steady bar",
       {"XTerm*metaSendsEscape: true"},
       "printf '\\033[6 q'; ",
       "^P1$r6 q^\\^[?1036;1$y"},
  };
  const std::string probe = std::string(VESKAR_SOURCE_DIR) + "/tests/support/terminal_probe.sh";
  for (const Setting& setting : settings) {
    for (const bool bySignal : {false, true}) {
      SCOPED_TRACE(std::string(setting.name) + (bySignal ? ", SIGTERM" : ", normal end"));
      XtermOptions o;
      o.command = setting.before + probe + " before; " + VESKAR_BINARY + "; echo \"status $?\"; " + probe +
                  " after; exec cat";
      o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm"};
      o.resources = setting.resources;
      x_ = std::make_unique<XtermSession>(o);
      if (!x_->unavailable().empty()) GTEST_SKIP() << x_->unavailable();
      ASSERT_TRUE(x_->waitFor([&] { return (program_ = x_->find(VESKAR_TARGET)) > 0; }));
      waitReading("2 = 1 + OUTPUT TO PRINTER ?");
      EXPECT_TRUE(x_->screenShows("before " + setting.answers)) << x_->screen().dump();
      if (bySignal) {
        ASSERT_TRUE(test::signalProcess(program_, SIGTERM));
      } else {
        x_->type("0");
        x_->key("Return");
        waitReading("ENTER A,B,C ?");
        // Insert mode: the cursor is a block while the line is read.
        x_->key("Insert");
        x_->type("1,5,6");
        x_->key("Return");
        waitReading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?");
        x_->type("n");
        x_->key("Return");
      }
      EXPECT_TRUE(x_->waitFor([&] { return x_->screenShows("after "); })) << x_->screen().dump();
      EXPECT_TRUE(x_->screenShows("after " + setting.answers)) << x_->screen().dump();
      EXPECT_TRUE(x_->screenShows(bySignal ? "status 143" : "status 0")) << x_->screen().dump();
    }
  }
}

// rxvt-unicode tells nothing about its cursor: the run leaves it as the
// user's resources made it, steady by default, blinking with cursorBlink. The
// window is looked at (xwd) on a cleared screen with the cursor at home,
// before the run and after it; the line was read in insert mode.
TEST(InRxvt, CursorLooksAfterTheRunAsBefore) {
  if (test::findTool("xwd").empty()) GTEST_SKIP() << "no xwd on PATH (Debian: x11-apps)";
  struct Setting {
    const char* name;
    const char* resource;
    std::size_t looks;  // 1 steady, 2 blinking
  };
  const Setting settings[] = {{"defaults", nullptr, 1}, {"cursorBlink", "URxvt.cursorBlink: true", 2}};
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::string dir = (std::filesystem::temp_directory_path() / "veskar-rxvt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string out = dir + "/out";
    const std::string home = "printf '\\033[2J\\033[H'; ";
    XtermOptions o;
    o.terminal = X11Terminal::urxvt;
    // A key read first: once it has come, the terminal has taken the
    // keyboard focus that came before it (unfocused, its cursor is hollow).
    o.command = "read key; " + home + "touch " + dir + "/before; while [ ! -e " + dir +
                "/go ]; do sleep 0.05; done; " + VESKAR_BINARY + " > " + out + "; " + home + "touch " + dir +
                "/after; exec cat";
    o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    // The scroll bar's thumb would tell the two pictures apart.
    o.resources = {"URxvt.scrollBar: false"};
    if (setting.resource) o.resources.emplace_back(setting.resource);
    {
      XtermSession x(o);
      if (!x.unavailable().empty()) GTEST_SKIP() << x.unavailable();
      const auto exists = [&](const std::string& name) {
        return x.waitFor([&] { return std::filesystem::exists(dir + "/" + name); });
      };
      pid_t program = -1;
      const auto reading = [&](const std::string& text) {
        return x.waitFor([&] { return fileText(out).ends_with(text) && test::waitsForKey(program); });
      };
      x.key("Return");
      ASSERT_TRUE(exists("before"));
      const std::set<std::string> before = x.settledLooks(std::chrono::milliseconds(1500));
      EXPECT_EQ(before.size(), setting.looks);
      std::ofstream(dir + "/go").put('\n');
      ASSERT_TRUE(x.waitFor([&] { return (program = x.find(VESKAR_TARGET)) > 0; }));
      ASSERT_TRUE(reading("PRINTER ? ")) << fileText(out);
      x.type("0");
      x.key("Return");
      ASSERT_TRUE(reading("ENTER A,B,C ? ")) << fileText(out);
      x.key("Insert");
      x.type("1,5,6");
      x.key("Return");
      ASSERT_TRUE(reading("(Y/N) ? ")) << fileText(out);
      x.type("n");
      x.key("Return");
      ASSERT_TRUE(exists("after")) << fileText(out);
      EXPECT_TRUE(x.settledLooks(std::chrono::milliseconds(1500)) == before)
          << "the cursor looks otherwise after the run";
    }
    std::filesystem::remove_all(dir);
  }
}

// The keys each X terminal sends for the keypad and for Alt-Enter, as the
// editor takes them. The entries are read back from standard output, where
// each accepted line follows its prompt (rxvt-unicode's screen is not read).
class InX11Terminal : public ::testing::TestWithParam<X11Terminal> {
 protected:
  void SetUp() override {
    out_ = (std::filesystem::temp_directory_path() / "veskar-x11-out-XXXXXX").string();
    const int fd = ::mkstemp(out_.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  void TearDown() override { ::unlink(out_.c_str()); }

  void start() {
    XtermOptions o;
    o.terminal = GetParam();
    o.command = std::string(VESKAR_BINARY) + " > " + out_ + "; echo \"status $?\"; exec cat";
    o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    x_ = std::make_unique<XtermSession>(o);
    if (!x_->unavailable().empty()) GTEST_SKIP() << x_->unavailable();
    ASSERT_TRUE(x_->waitFor([&] { return (program_ = x_->find(VESKAR_TARGET)) > 0; }));
  }

  // The transcript holds text and the program waits for a key.
  void waitFor(const std::string& text) {
    ASSERT_TRUE(x_->waitFor([&] {
      return output().find(text) != std::string::npos && test::waitsForKey(program_);
    })) << "want \""
        << text << "\" in\n"
        << output();
  }

  std::string output() const { return fileText(out_); }

  void end() {
    ASSERT_TRUE(test::signalProcess(program_, SIGTERM));
    EXPECT_TRUE(x_->waitFor([&] { return test::processState(program_) == 0; }));
  }

  std::string out_;
  std::unique_ptr<XtermSession> x_;
  pid_t program_ = -1;
};

INSTANTIATE_TEST_SUITE_P(Terminals, InX11Terminal,
                         ::testing::Values(X11Terminal::xterm, X11Terminal::urxvt, X11Terminal::st,
                                           X11Terminal::alacritty),
                         [](const auto& info) { return std::string(test::programOf(info.param)); });

// NumLock off: Home, Left and Delete of the keypad move and delete (by key
// code, as the keyboard sends them). NumLock on: the keypad types what is
// printed on it, and its Enter accepts.
TEST_P(InX11Terminal, KeypadKeysDoWhatIsPrintedOnThem) {
  ASSERT_NO_FATAL_FAILURE(start());
  if (IsSkipped()) return;
  waitFor("2 = 1 + OUTPUT TO PRINTER ? ");
  x_->type("abcdef");
  for (const char* code : {"79", "83", "91"}) x_->key(code);
  x_->type("#");
  x_->key("Return");
  waitFor("PRINTER ? #cdef\r\n\r\nRedo from start\r\n? ");
  x_->key("Num_Lock");
  // 7 4 . - + * / and Enter.
  for (const char* code : {"79", "83", "91", "82", "86", "63", "106", "104"}) x_->key(code);
  waitFor("Redo from start\r\n? 74.-+*/\r\n\r\nRedo from start\r\n? ");
  x_->key("Num_Lock");
  // The editing keys above the arrows, as each terminal sends them with the
  // keypad numeric (st: Insert as CSI 4 h, Delete as CSI P).
  x_->type("xyz");
  x_->key("Home");
  x_->key("Insert");
  x_->type("1");
  x_->key("Delete");
  x_->key("Return");
  waitFor("Redo from start\r\n? 1yz\r\n\r\nRedo from start\r\n? ");
  end();
}

// Alt-Enter (ESC CR from rxvt-unicode and st) does nothing: it neither erases
// the line nor accepts it.
TEST_P(InX11Terminal, AltEnterDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  if (IsSkipped()) return;
  waitFor("2 = 1 + OUTPUT TO PRINTER ? ");
  x_->type("2");
  x_->key("alt+Return");
  x_->key("BackSpace");
  x_->type("0");
  x_->key("Return");
  waitFor("PRINTER ? 0\r\n\r\nFORM MUST BE AX^2 + BX + C\r\nENTER A,B,C ? ");
  end();
}

// alacritty's keypad Enter sends LF, as Ctrl-J does, in every keypad mode:
// there it accepts the line as Enter does, through a whole run, and the end
// leaves the keypad as it was: typed after the run, the key still sends LF.
TEST(InAlacritty, KeypadEnterAcceptsTheLineAndTheKeypadStaysAsItWas) {
  std::string dir = (std::filesystem::temp_directory_path() / "veskar-alacritty-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string out = dir + "/out";
  const std::string after = dir + "/after";
  XtermOptions o;
  o.terminal = X11Terminal::alacritty;
  o.command = std::string(VESKAR_BINARY) + " > " + out + "; echo $? > " + dir +
              "/status; stty raw -echo; dd bs=1 count=1 2>/dev/null | od -An -tx1 > " + after + ".new; mv " +
              after + ".new " + after;
  o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  {
    XtermSession x(o);
    if (!x.unavailable().empty()) GTEST_SKIP() << x.unavailable();
    pid_t program = -1;
    ASSERT_TRUE(x.waitFor([&] { return (program = x.find(VESKAR_TARGET)) > 0; }));
    const auto reading = [&](const std::string& text) {
      return x.waitFor([&] { return fileText(out).ends_with(text) && test::waitsForKey(program); });
    };
    ASSERT_TRUE(reading("PRINTER ? ")) << fileText(out);
    x.type("0");
    x.key("KP_Enter");
    ASSERT_TRUE(reading("ENTER A,B,C ? ")) << fileText(out);
    x.type("1,5,6");
    x.key("KP_Enter");
    ASSERT_TRUE(reading("(Y/N) ? ")) << fileText(out);
    EXPECT_NE(fileText(out).find("ENTER A,B,C ? 1,5,6\r\n"), std::string::npos) << fileText(out);
    x.type("n");
    x.key("KP_Enter");
    ASSERT_TRUE(x.waitFor([&] { return std::filesystem::exists(dir + "/status"); })) << fileText(out);
    EXPECT_EQ(fileText(dir + "/status"), "0\n");
    // The shell's dd waits for the key in raw mode.
    ASSERT_TRUE(x.waitFor([&] { return x.find("/usr/bin/dd") > 0 || x.find("/bin/dd") > 0; }));
    x.key("KP_Enter");
    ASSERT_TRUE(x.waitFor([&] { return std::filesystem::exists(after); }));
    EXPECT_EQ(fileText(after), " 0a\n");
  }
  std::filesystem::remove_all(dir);
}

// st reports every sequence it does not know on its standard error: a whole
// run sends it none.
TEST(InSt, AWholeRunSendsNoSequenceStDoesNotKnow) {
  XtermOptions o;
  o.terminal = X11Terminal::st;
  o.command = std::string(VESKAR_BINARY) + "; echo \"status $?\"; exec cat";
  o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  XtermSession x(o);
  if (!x.unavailable().empty()) GTEST_SKIP() << x.unavailable();
  pid_t program = -1;
  ASSERT_TRUE(x.waitFor([&] { return (program = x.find(VESKAR_TARGET)) > 0; }));
  const auto reading = [&](const std::string& prompt) {
    return x.waitFor([&] {
      const test::VtermScreen& s = x.screen();
      return s.row(s.cursorRow()).starts_with(prompt) && s.cursorVisible && test::waitsForKey(program);
    });
  };
  ASSERT_TRUE(reading("2 = 1 + OUTPUT TO PRINTER ?")) << x.screen().dump();
  x.type("0");
  x.key("Return");
  ASSERT_TRUE(reading("ENTER A,B,C ?")) << x.screen().dump();
  x.key("Insert");
  x.type("1,5,6");
  x.key("Return");
  ASSERT_TRUE(reading("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?")) << x.screen().dump();
  x.type("n");
  x.key("Return");
  ASSERT_TRUE(x.waitFor([&] { return x.screenShows("status 0"); })) << x.screen().dump();
  EXPECT_EQ(x.terminalErrors().find("erresc"), std::string::npos) << x.terminalErrors();
}

}  // namespace
}  // namespace veskar
