// SPDX-License-Identifier: MIT
// The run as the program assembles it, in-process: the printer's job handed
// over once at the end, its failure as the exit status unless the run has an
// error of its own, and the screen line ended before a job can print.
#include "factoring/program.h"

#include <gtest/gtest.h>

#include <string>

#include "console/line_ends.h"
#include "console/runtime.h"
#include "twins/memory_host.h"
#include "twins/memory_printer.h"

namespace veskar {
namespace {

using test::MemoryHost;
using test::MemoryPrinter;

constexpr const char* kPrinted = "2\r\n1,5,6\r\nn\r\n";

struct StatusCase {
  const char* name;
  const char* input;
  PrinterCondition jobEnd;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class JobEnd : public ::testing::TestWithParam<StatusCase> {};

TEST_P(JobEnd, DecidesTheStatusOfANormalEndOnly) {
  const StatusCase& c = GetParam();
  MemoryHost host(c.input);
  MemoryPrinter printer;
  printer.endCondition = c.jobEnd;
  EXPECT_EQ(runVeskar(host, printer), c.status);
  EXPECT_EQ(printer.finishes, 1);
  EXPECT_FALSE(printer.finishedWhileOpen);
  EXPECT_EQ(host.runsEnded, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, JobEnd,
    ::testing::Values(StatusCase{"Done", kPrinted, PrinterCondition::done, 0},
                      StatusCase{"StillRunning", kPrinted, PrinterCondition::notReady, 24},
                      StatusCase{"Failed", kPrinted, PrinterCondition::otherFailure, 57},
                      StatusCase{"NotFound", kPrinted, PrinterCondition::noSuchUnit, 68},
                      // The run's own end stands.
                      StatusCase{"InputPastEnd", "2\r\n1,5,6\r\n", PrinterCondition::otherFailure, 62},
                      StatusCase{"Break", "2\r\n1,5,6\r\n\x03", PrinterCondition::otherFailure, 130},
                      // No job: the printer never opened.
                      StatusCase{"FlagOne", "1\r\n1,5,6\r\nn\r\n", PrinterCondition::otherFailure, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A break with redirected input leaves the screen line open after "*Break*"
// (no closing prompt follows); a job that may print gets it ended first.
TEST(ProgramEnd, ScreenLineEndedBeforeAJobOnly) {
  MemoryHost withJob("2\r\n1,5,6\r\ny\r\n1,2\x03", false, true);
  MemoryPrinter printer;
  ASSERT_EQ(runVeskar(withJob, printer), kBreakExitStatus);
  MemoryHost noJob("1\r\n1,5,6\r\ny\r\n1,2\x03", false, true);
  MemoryPrinter unused;
  ASSERT_EQ(runVeskar(noJob, unused), kBreakExitStatus);
  EXPECT_TRUE(noJob.out.ends_with("*Break*")) << noJob.out;
  EXPECT_TRUE(withJob.out.ends_with("*Break*\r\n")) << withJob.out;
}

// A redirected transcript stays as it is.
TEST(ProgramEnd, TranscriptUnchangedByAJob) {
  MemoryHost withJob(kPrinted);
  MemoryPrinter printer;
  ASSERT_EQ(runVeskar(withJob, printer), 0);
  EXPECT_TRUE(withJob.out.ends_with("(Y/N) ? n\r\n")) << withJob.out;
  EXPECT_FALSE(withJob.out.ends_with("\r\n\r\n"));
}

// Input that runs out over lines ended by LF alone gets a note on standard
// error after the report; nothing else does, and standard output and the
// status stay what they are.
struct NoteCase {
  const char* name;
  const char* input;
  bool inputIsConsole;
  int status;
  bool note;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class LineEndNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(LineEndNote, OnlyForAnEntryRunOnOverLfEndedLines) {
  const NoteCase& c = GetParam();
  MemoryHost host(c.input, c.inputIsConsole, c.inputIsConsole);
  MemoryPrinter printer;
  EXPECT_EQ(runVeskar(host, printer), c.status);
  EXPECT_EQ(host.err, c.note ? std::string(kLineEndHint) : std::string());
  EXPECT_EQ(host.out.find("veskar:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LineEndNote,
    ::testing::Values(NoteCase{"LfOnly", "0\n1,5,6\nn\n", false, 62, true},
                      // The LF after the CR that ended the last entry starts the one that runs out.
                      NoteCase{"CrLf", "0\r\n1,5,6\r\n", false, 62, false},
                      NoteCase{"CrOnly", "0\r1,5,6\r", false, 62, false},
                      NoteCase{"LfCr", "0\n\r1,5,6\n\r", false, 62, false},
                      NoteCase{"InsideACrLfLine", "0\r\n1,5", false, 62, false},
                      NoteCase{"LastLineLfOnly", "0\r\n1,5,6\n", false, 62, true},
                      // An entry that held a LF ended well; the run ends otherwise.
                      NoteCase{"LfCrThenOverflow", "0\n\r1E30,1,1E30\n\r", false, 6, false},
                      NoteCase{"BreakAfterLf", "0\n\x03", false, 130, false},
                      // At a terminal a LF is Ctrl-J, typed by hand.
                      NoteCase{"TerminalInput", "0\n", true, 62, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
