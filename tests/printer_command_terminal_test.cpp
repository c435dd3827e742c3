// SPDX-License-Identifier: MIT
// The printer command at a terminal: what it prints comes after the dialogue,
// with the terminal back in its own mode, and Ctrl-C ends the wait for it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "console/runtime.h"
#include "support/pty_run.h"

namespace veskar {
namespace {

// At the terminal: printout flag 2, one problem, then N.
void typeFlagTwoSession(test::PtyRun& run) {
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("OUTPUT TO PRINTER ?"); }));
  run.type("2\r");
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("ENTER A,B,C ?"); }));
  run.type("1,5,6\r");
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("(Y/N) ?"); }));
  run.type("n\r");
}

// On a terminal, what the command prints starts on a row of its own, after
// the dialogue's last line, with the terminal back in its own mode (a line
// feed returns to the first column).
TEST(PrinterCommand, CommandOutputFollowsTheDialogueOnTheTerminal) {
  test::PtyOptions options;
  options.binary = VESKAR_BINARY;
  options.env = {"VESKAR_PRINTER=|cat > /dev/null; echo request id is office-7; echo second"};
  test::PtyRun run(options);
  ASSERT_NO_FATAL_FAILURE(typeFlagTwoSession(run));
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("second"); })) << run.screen().dump();
  test::VtermScreen& screen = run.screen();
  int question = -1;
  for (int r = 0; r < screen.rows(); ++r) {
    if (screen.row(r).starts_with("DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? n")) question = r;
  }
  ASSERT_GE(question, 0) << screen.dump();
  EXPECT_EQ(screen.row(question), "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? n");
  EXPECT_EQ(screen.row(question + 1), "request id is office-7");
  EXPECT_EQ(screen.row(question + 2), "second");
  const int status = run.waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Ctrl-C at the terminal, once the run is over and the terminal is back in
// its own mode, is a SIGINT that ends the wait.
TEST(PrinterCommand, CtrlCAtTheTerminalEndsTheWait) {
  test::PtyOptions options;
  options.binary = VESKAR_BINARY;
  options.env = {"VESKAR_PRINTER=|cat > /dev/null; echo waiting; sleep 60", "VESKAR_PRINTER_TIMEOUT=60"};
  test::PtyRun run(options);
  ASSERT_NO_FATAL_FAILURE(typeFlagTwoSession(run));
  // The command prints once its input has ended: the wait has begun.
  ASSERT_TRUE(run.waitFor([&] { return run.screenShows("waiting"); })) << run.screen().dump();
  run.type("\x03");
  const int status = run.waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(ErrorNumber::deviceTimeout))
      << status;
  EXPECT_TRUE(run.waitFor([&] { return run.screenShows("the wait for it was interrupted"); }))
      << run.screen().dump();
}

}  // namespace
}  // namespace veskar
