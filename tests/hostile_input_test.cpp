// SPDX-License-Identifier: MIT
// The built program on inputs no script would send: it must end through its
// own program end, with the matching report and status, never by a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace veskar {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
  std::string out;
  bool exited = false;
  // Stays -1 when the command did not exit normally, a value no exit status can have.
  int status = -1;
};

// Runs the binary through the shell with files as standard input and output; standard error is not
// captured. The process id in the directory's name keeps test processes running side by side
// apart. Calls within one process share the name, so they must follow one another.
ProcessRun runProgram(const std::string& input) {
  const fs::path dir = fs::temp_directory_path() / ("veskar-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command starts.
  std::ofstream(dir / "in", std::ios::binary) << input;
  const std::string command = std::string("'") + VESKAR_BINARY + "' < '" + (dir / "in").string() + "' > '" +
                              (dir / "out").string() + "'";
  // Returns a wait status, not an exit code. If the shell stays as the parent, a program killed by
  // a signal shows as a normal exit with 128 plus the signal, 139 for a segmentation fault, so the
  // tests must check the status as well.
  const int raw = std::system(command.c_str());
  ProcessRun run;
  run.exited = WIFEXITED(raw);
  run.status = run.exited ? WEXITSTATUS(raw) : -1;
  std::ifstream out(dir / "out", std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(out), {});
  fs::remove_all(dir);
  return run;
}

// The report follows the prompt directly, so matching this tail also shows that nothing was echoed
// in between.
constexpr const char* kEndAtFlagEntry =
    "2 = 1 + OUTPUT TO PRINTER ? \r\nInput past end of file in module VESKAR   at address 0ACC:0112\r\n";

// The size is compared first: with a shorter s the subtraction would wrap around and compare would
// throw.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(HostileInput, EmptyInputEndsAtTheFlagEntry) {
  const ProcessRun run = runProgram("");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 62);
  EXPECT_TRUE(endsWith(run.out, kEndAtFlagEntry));
}

TEST(HostileInput, MegabyteLineWithoutCarriageReturnEndsAtTheFlagEntry) {
  const ProcessRun run = runProgram(std::string(1 << 20, '7'));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 62);
  // Nothing of the refused characters reaches the transcript.
  EXPECT_TRUE(endsWith(run.out, kEndAtFlagEntry));
  // A megabyte went in, so even a small part of it echoed would pass this bound.
  EXPECT_LT(run.out.size(), 400u);
}

// Fixed seeds give the same 65536 bytes on each run, so a failure can be repeated from the seed in
// its message. Which ending a seed leads to is left open; the status and the text must agree.
TEST(HostileInput, BinaryGarbageEndsOneOfTheSpecifiedWays) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    std::string input(1 << 16, '\0');
    for (char& c : input) c = static_cast<char>(random());
    const ProcessRun run = runProgram(input);
    ASSERT_TRUE(run.exited) << "seed " << seed;
    const bool breakEnd = run.status == 130 && endsWith(run.out, "*Break*");
    const bool errorEnd = (run.status == 62 || run.status == 6 || run.status == 68) &&
                          run.out.find(" in module VESKAR   at address 0ACC:") != std::string::npos &&
                          endsWith(run.out, "\r\n");
    const bool normalEnd = run.status == 0;
    EXPECT_TRUE(breakEnd || errorEnd || normalEnd) << "seed " << seed << " status " << run.status;
  }
}

}  // namespace
}  // namespace veskar
