// SPDX-License-Identifier: MIT
// The run as the program assembles it, in-process: the printer's job handed
// over once at the end, its failure as the exit status unless the run has an
// error of its own, and the screen line ended before a job can print.
#include "factoring/program.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace veskar
