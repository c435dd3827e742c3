// SPDX-License-Identifier: MIT
// The printer as a shell command, as the built program runs it: a command
// that fails, cannot be found or never ends makes the run end with its error
// number and one line on standard error, whatever way the timing goes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/runtime.h"
#include "support/printed_session.h"
#include "support/program_run.h"

namespace veskar {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;
using test::ProgramRunner;

const test::PrintedSession& kPrinted = test::printedSession();

struct CommandCase {
  const char* name;
  const char* command;
  int status;
  const char* line;  // the line on standard error, after the command's own output
  int runs = 20;     // a race would show in some of them
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class FailingCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FailingCommand, EndsTheRunWithItsErrorAndOneLine) {
  const CommandCase& c = GetParam();
  const std::string line =
      std::string("veskar: printer command \"") + c.command + "\" " + c.line + "; the printout may be lost\n";
  ProgramRunner runner(VESKAR_BINARY);
  for (int i = 0; i < c.runs; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const ProgramRun run = runner.run(
        kPrinted.input, {{"VESKAR_PRINTER", std::string("|") + c.command}, {"VESKAR_PRINTER_TIMEOUT", "1"}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.err.ends_with(line)) << run.err;
    EXPECT_EQ(run.err.find("veskar:"), run.err.size() - line.size()) << "one line of its own: " << run.err;
    test::expectOutputUnchangedOrCutByReport(run.out, static_cast<ErrorNumber>(c.status));
    // Generous: the wait is 1 s at most, the rest is a loaded machine.
    EXPECT_LT(run.took, 6s);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailingCommand,
    ::testing::Values(
        CommandCase{"False", "false", 57, "exited with status 1"},
        CommandCase{"ExitThree", "exit 3", 57, "exited with status 3"},
        CommandCase{"Missing", "veskar-no-such-command -d office", 68, "exited with status 127 (not found)"},
        CommandCase{"NotExecutable", "/dev/null", 68, "exited with status 126 (cannot be run)"},
        CommandCase{"KilledBySignal", "kill -KILL $$", 57, "was ended by signal 9 (SIGKILL)"},
        CommandCase{"NeverEnds", "sleep 30", 24, "is still running after 1 s and is left running", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterCommand, WorkingCommandHasTheWholePaperAndSaysNothing) {
  ProgramRunner runner(VESKAR_BINARY);
  const std::string paper = (runner.dir() / "paper").string();
  const ProgramRun run = runner.run(kPrinted.input, {{"VESKAR_PRINTER", "|cat > '" + paper + "'"}});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kPrinted.screen);
  EXPECT_EQ(test::readFile(paper), kPrinted.paper);
}

// The run's own error stands; the command's end is still told.
TEST(PrinterCommand, RunsOwnErrorKeepsItsStatus) {
  ProgramRunner runner(VESKAR_BINARY);
  const ProgramRun run = runner.run("2\r\n1,-5,6\r\n", {{"VESKAR_PRINTER", "|cat > /dev/null; exit 4"}});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, static_cast<int>(ErrorNumber::inputPastEnd));
  EXPECT_TRUE(run.out.ends_with("\r\nInput past end of file in module VESKAR   at address 0ACC:0B62\r\n"));
  EXPECT_EQ(
      run.err,
      "veskar: printer command \"cat > /dev/null; exit 4\" exited with status 4; the printout may be lost\n");
}

// SIGINT ends the wait for the command at once; the command is left running.
TEST(PrinterCommand, InterruptEndsTheWait) {
  ProgramRunner runner(VESKAR_BINARY);
  const std::string paper = (runner.dir() / "paper").string();
  const ProgramRun run = runner.run(
      kPrinted.input,
      {{"VESKAR_PRINTER", "|cat > '" + paper + "'; sleep 60"}, {"VESKAR_PRINTER_TIMEOUT", "60"}}, 60s,
      [&](int pid) {
        // The paper is whole once the command has had the end of its input:
        // the wait has begun.
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (test::readFile(paper) != kPrinted.paper && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(10ms);
        ::kill(pid, SIGINT);
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, static_cast<int>(ErrorNumber::deviceTimeout));
  EXPECT_EQ(run.out, kPrinted.screen);
  EXPECT_TRUE(
      run.err.ends_with("had not ended when the wait for it was interrupted; the printout may be lost\n"))
      << run.err;
  EXPECT_LT(run.took, 40s);
}

}  // namespace
}  // namespace veskar
