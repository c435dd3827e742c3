// SPDX-License-Identifier: MIT
// Standard output of the built program, counted in write calls: with
// standard input a regular file nobody waits for a prompt, so the output
// leaves in buffers of 64 KiB and at the end, not at every entry.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/sanitized.h"

namespace veskar {
namespace {

using test::kSanitized;
using test::ProgramRun;
using test::ProgramRunner;

constexpr long kBuffer = 1 << 16;

// Printout flag 0, then the problems, each answered "y" but the last.
std::string fileSession(int problems, const char* coefficients) {
  std::string script = "0\r\n";
  for (int i = 0; i < problems; ++i) {
    script += coefficients;
    script += i + 1 < problems ? "\r\ny\r\n" : "\r\nn\r\n";
  }
  return script;
}

struct SessionCase {
  const char* name;
  int problems;
  const char* coefficients;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class FileInput : public ::testing::TestWithParam<SessionCase> {};

TEST_P(FileInput, WritesOnlyFullBuffersAndTheEnd) {
  const SessionCase& c = GetParam();
  ProgramRunner runner(VESKAR_BINARY);
  const ProgramRun run = runner.run(fileSession(c.problems, c.coefficients), {});
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.status, 0);
  if (run.writeCalls < 0) GTEST_SKIP() << "this system does not count a process's write calls in /proc";
  // Every entry of the session has its prompt in the transcript.
  const auto prompts = [&](const std::string& prompt) {
    long n = 0;
    for (std::size_t at = run.out.find(prompt); at != std::string::npos; at = run.out.find(prompt, at + 1))
      ++n;
    return n;
  };
  ASSERT_EQ(prompts("ENTER A,B,C ? "), c.problems);
  // The sanitizer's runtime probes memory through a pipe: its writes count too.
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime adds write calls of its own to the count";
  const long size = static_cast<long>(run.out.size());
  // One write per full buffer, one at the end, and a couple to spare for
  // the start-up's; an entry that flushes makes one per problem.
  EXPECT_LE(run.writeCalls, size / kBuffer + 3) << size << " bytes of output";
}

INSTANTIATE_TEST_SUITE_P(Sessions, FileInput,
                         ::testing::Values(SessionCase{"ThousandAnswers", 1000, "1,5,6"},
                                           SessionCase{"ThousandPrimes", 1000, "1,2,3"},
                                           SessionCase{"ThousandWithProgress", 1000, "6,13,6"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
