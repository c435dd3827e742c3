// SPDX-License-Identifier: MIT
// The program driven through pipes as a script would drive it, answering each
// prompt only once it has appeared: the output is buffered for speed, so this
// holds only while every prompt is flushed before the program waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "support/session.h"

extern char** environ;

namespace veskar {
namespace {

class PipedProgram {
 public:
  PipedProgram() {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (const int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(VESKAR_BINARY), nullptr};
    if (posix_spawn(&pid_, VESKAR_BINARY, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toProgram_ = in[1];
    fromProgram_ = out[0];
  }

  ~PipedProgram() {
    if (toProgram_ >= 0) ::close(toProgram_);
    if (fromProgram_ >= 0) ::close(fromProgram_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  // Reads until the output so far ends with text; false if it does not
  // within the deadline (the program waits without having shown it).
  bool readUntilEndsWith(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::string_view(output).ends_with(text)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(toProgram_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads to the end of the output and returns the exit status.
  int finish() {
    while (readSome(10000)) {
    }
    int status = 0;
    reaped_ = ::waitpid(pid_, &status, 0) == pid_;
    return reaped_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;

 private:
  bool readSome(int timeoutMs) {
    struct pollfd p {
      fromProgram_, POLLIN, 0
    };
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fromProgram_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int toProgram_ = -1;
  int fromProgram_ = -1;
};

TEST(PipeDialogue, EachPromptIsShownBeforeTheProgramWaitsForItsAnswer) {
  PipedProgram program;
  ASSERT_TRUE(program.started());
  const struct {
    std::string_view prompt;
    std::string_view answer;
  } steps[] = {
      {"2 = 1 + OUTPUT TO PRINTER ? ", "0\r\n"},
      {"ENTER A,B,C ? ", "1,5,6\r\n"},
      {"DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ", "y\r\n"},
      {"ENTER A,B,C ? ", "1,2\r\n"},
      {"ENTER A,B,C ? ", "1,2,3\r\n"},
      {"DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ", "n\r\n"},
  };
  std::string script;
  for (const auto& step : steps) {
    ASSERT_TRUE(program.readUntilEndsWith(step.prompt))
        << "waiting without showing " << step.prompt << "; shown so far:\n"
        << program.output;
    program.send(step.answer);
    script += step.answer;
  }
  EXPECT_EQ(program.finish(), 0);
  // Byte for byte what the same script gives in-process.
  EXPECT_EQ(program.output, test::runSession(script).out);
}

}  // namespace
}  // namespace veskar
