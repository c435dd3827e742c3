// The line editor in tmux, a terminal that rewraps its lines when resized:
// the line keeps following the terminal's width, with standard output on the
// terminal and redirected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/tmux_session.h"

namespace veskar {
namespace {

using testing::TmuxSession;

class InTmux : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char path[] = "/tmp/veskar-tmux-out-XXXXXX";
    const int fd = ::mkstemp(path);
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
  // program itself waits for a key, as keys typed before its terminal is raw
  // would pass the line discipline (Enter as LF, which the editor ignores).
  ASSERT_TRUE(t.waitFor([&] { return t.cursorVisible() && testing::processWaitsForInput(t.panePid()); }));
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

}  // namespace
}  // namespace veskar
