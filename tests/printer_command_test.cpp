// SPDX-License-Identifier: MIT
// The printer as a shell command, as the built program runs it: a command
// that fails, cannot be found or never ends makes the run end with its error
// number and one line on standard error, and the same input gives the same
// transcript and the same paper every time, however fast the command is.
#include "posix/printer_command.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/runtime.h"
#include "support/printed_session.h"
#include "support/program_run.h"

namespace veskar {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;
using test::ProgramRunner;

const test::PrintedSession& kPrinted = test::printedSession();

// 201 problems with their trace on paper: long enough for a command that
// ends at once to end while the run still prints.
const std::string kLongInput = [] {
  std::string input = "2\r\n";
  for (int i = 0; i < 200; ++i) input += "1,-5,6\r\ny\r\n";
  return input + "1,-5,6\r\nn\r\n";
}();

// The long run with a working printer.
const test::PrintedSession& longSession() {
  static const test::PrintedSession session = [] {
    ProgramRunner runner(VESKAR_BINARY);
    const std::string paper = (runner.dir() / "paper").string();
    const ProgramRun run = runner.run(kLongInput, {{"VESKAR_PRINTER", "|cat > '" + paper + "'"}});
    EXPECT_EQ(run.status, 0);
    return test::PrintedSession{kLongInput, run.out, test::readFile(paper)};
  }();
  return session;
}

// Where the paper of a case goes, in its command.
constexpr std::string_view kPaper = "PAPER";

struct CommandCase {
  const char* name;
  const char* command;  // kPaper stands for the paper's path
  int status;
  const char* line;  // the line on standard error, after the command's own output
  // Whether it fails at the first echoed statement (it cannot be started);
  // otherwise the transcript is that of a working printer.
  bool atFirstEcho = false;
  std::size_t paperBytes = 0;  // of the working printer's paper
  int runs = 20;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

std::string withPaper(std::string command, const std::string& paper) {
  if (const std::size_t at = command.find(kPaper); at != std::string::npos) {
    command.replace(at, kPaper.size(), "'" + paper + "'");
  }
  return command;
}

class FailingCommand : public ::testing::TestWithParam<CommandCase> {};

// Every run alike, byte for byte: standard output, standard error and paper.
TEST_P(FailingCommand, EndsTheRunTheSameWayEveryTime) {
  const CommandCase& c = GetParam();
  const test::PrintedSession& working = longSession();
  ProgramRunner runner(VESKAR_BINARY);
  const std::string paper = (runner.dir() / "paper").string();
  const std::string command = withPaper(c.command, paper);
  const std::string line = "veskar: printer command \"" + command + "\" " + c.line + "\n";
  std::optional<ProgramRun> first;
  std::string firstPaper;
  for (int i = 0; i < c.runs; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    std::filesystem::remove(paper);
    const ProgramRun run =
        runner.run(kLongInput, {{"VESKAR_PRINTER", "|" + command}, {"VESKAR_PRINTER_TIMEOUT", "1"}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    // Generous: the wait is 1 s at most, the rest is a loaded machine.
    EXPECT_LT(run.took, 6s);
    const std::string printed = std::filesystem::exists(paper) ? test::readFile(paper) : "";
    if (!first) {
      first = run;
      firstPaper = printed;
      continue;
    }
    EXPECT_TRUE(run.out == first->out) << "standard output differs from the first run's";
    EXPECT_EQ(run.err, first->err);
    EXPECT_TRUE(printed == firstPaper) << "the paper differs from the first run's";
  }
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->err.ends_with(line)) << first->err;
  EXPECT_EQ(first->err.find("veskar:"), first->err.size() - line.size()) << "one line of its own";
  EXPECT_TRUE(firstPaper == working.paper.substr(0, c.paperBytes));
  if (!c.atFirstEcho) {
    EXPECT_TRUE(first->out == working.screen);
    return;
  }
  // The first trace pair just shown on the screen, then the report at the
  // site of its first line.
  const std::string report = "\r\nDevice unavailable in module VESKAR   at address 0ACC:0852\r\n";
  ASSERT_TRUE(first->out.ends_with(report)) << first->out;
  const std::string before = first->out.substr(0, first->out.size() - report.size());
  EXPECT_TRUE(working.screen.starts_with(before));
  const std::string firstPair =
      working.paper.substr(0, working.paper.find('\n', working.paper.find('\n') + 1) + 1);
  EXPECT_TRUE(before.ends_with(firstPair)) << before;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailingCommand,
    ::testing::Values(
        CommandCase{"False", "false", 57, "exited with status 1; the printout may be lost"},
        CommandCase{"ExitThree", "exit 3", 57, "exited with status 3; the printout may be lost"},
        CommandCase{"Missing", "veskar-no-such-command -d office", 68,
                    "cannot be started: No such file or directory", true},
        CommandCase{"NotExecutable", "/dev/null", 68, "cannot be started: Permission denied", true},
        CommandCase{"MissingBehindTheShell", "veskar-no-such-command > PAPER", 68,
                    "exited with status 127 (not found); the printout may be lost"},
        CommandCase{"NotExecutableBehindTheShell", "/dev/null > PAPER", 68,
                    "exited with status 126 (cannot be run); the printout may be lost"},
        CommandCase{"KilledBySignal", "kill -KILL $$", 57,
                    "was ended by signal 9 (SIGKILL); the printout may be lost"},
        CommandCase{"ReadsNothing", "true", 57,
                    "stopped reading its input and exited with status 0; the printout may be lost"},
        CommandCase{"ReadsAPart", "head -c 100 > PAPER", 57,
                    "stopped reading its input and exited with status 0; the printout may be lost", false,
                    100},
        CommandCase{"NeverEnds", "sleep 30", 24,
                    "is still running after 1 s and is left running; the printout may be lost", false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A command of plain words is started directly; anything the shell would
// read otherwise goes to it.
TEST(PrinterCommand, PlainWordsAreStartedWithoutTheShell) {
  const std::pair<const char*, std::vector<std::string>> direct[] = {
      {"lp -d office", {"lp", "-d", "office"}},
      {" lpr\t-P  office,2 ", {"lpr", "-P", "office,2"}},
      {"/usr/bin/lp -o media=A4", {"/usr/bin/lp", "-o", "media=A4"}},
  };
  for (const auto& [command, words] : direct) EXPECT_EQ(plainWords(command), words) << command;
  for (const char* command :
       {"", "  ", "cat > out", "lp -d $PRINTER", "lp 'office'", "lp; true", "a|b", "LANG=C lp", "exec lp",
        "exit 3", ". ./print", "cd /tmp", "lp -t ~x", "lp *", "x\nlp"}) {
    EXPECT_EQ(plainWords(command), std::nullopt) << command;
  }
}

// The setting is quoted with its control characters escaped: it can neither
// set the terminal's title nor forge a line. (The shell's comment keeps them
// out of the command.)
TEST(PrinterCommand, SettingIsQuotedWithControlCharactersEscaped) {
  const std::pair<const char*, const char*> rows[] = {
      {"exit 3 # \x1b]0;title\x1b\\", "exit 3 # \\e]0;title\\e\\\\"},
      {"exit 3 # \x07", "exit 3 # \\a"},
      {"exit 3 # \rveskar: forged", "exit 3 # \\rveskar: forged"},
      {"exit 3\n# veskar: forged", "exit 3\\n# veskar: forged"},
  };
  ProgramRunner runner(VESKAR_BINARY);
  for (const auto& [setting, shown] : rows) {
    const ProgramRun run = runner.run(kPrinted.input, {{"VESKAR_PRINTER", std::string("|") + setting}});
    EXPECT_EQ(run.status, 57);
    EXPECT_EQ(run.err, std::string("veskar: printer command \"") + shown +
                           "\" exited with status 3; the printout may be lost\n");
  }
}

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
