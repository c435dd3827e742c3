// SPDX-License-Identifier: MIT
// The line editor in a real xterm with its default settings: the keys as
// xterm itself encodes them, typed through the X server. Skipped where X
// cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "support/process_watch.h"
#include "support/xterm_session.h"

namespace veskar {
namespace {

using test::XtermOptions;
using test::XtermSession;

class InXterm : public ::testing::Test {
 protected:
  // The program in the xterm; after it, a shell line shows how it ended, and
  // cat then shows what the terminal sends for the keys typed (with the
  // terminal as the program left it).
  void start(int cols = 80, int rows = 25) {
    XtermOptions o;
    o.command = std::string(VESKAR_BINARY) + "; echo \"status $?\"; exec cat";
    o.cols = cols;
    o.rows = rows;
    o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm"};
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

}  // namespace
}  // namespace veskar
