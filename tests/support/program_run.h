// SPDX-License-Identifier: MIT
// The built program as a process: standard input from given bytes, standard
// output and standard error to files, extra environment variables. It runs
// in a process group of its own, so that whatever it leaves running (a
// printer command past its wait) is killed once it has ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace veskar::test {

struct ProgramRun {
  std::string out;  // standard output
  std::string err;  // standard error
  bool exited = false;
  int status = -1;
  std::chrono::steady_clock::duration took{};
  // The write calls the process made, read from /proc once it had ended
  // (before it was reaped); -1 where the system does not count them.
  long writeCalls = -1;
};

class ProgramRunner {
 public:
  // The program at binary, with a scratch directory of its own.
  explicit ProgramRunner(std::string binary);
  ~ProgramRunner();
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Runs the program to its end; a run past the limit is killed and counts
  // as not exited. While it runs, during(pid) is called once, if given.
  ProgramRun run(const std::string& input, const std::vector<std::pair<std::string, std::string>>& env,
                 std::chrono::seconds limit = std::chrono::seconds(60),
                 const std::function<void(int pid)>& during = {});

 private:
  std::string binary_;
  std::filesystem::path dir_;
};

std::string readFile(const std::filesystem::path& path);

// How a child ended, and the write calls it made, read from /proc once it
// had ended (before it was reaped); -1 where the system does not count them.
struct Reaped {
  bool exited = false;
  int status = -1;  // the exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  long writeCalls = -1;
};

// Waits for the child pid to end and reaps it; one still running at the
// deadline is killed and counts as not exited.
Reaped reapCounting(pid_t pid, std::chrono::steady_clock::time_point deadline);

}  // namespace veskar::test
