// SPDX-License-Identifier: MIT
// The program driven through pipes as a script would drive it, answering each
// prompt only once it has appeared: the output is buffered for speed, so this
// holds only while every prompt is flushed before the program waits. And a
// break (SIGINT) sent while the program is busy, with its next answers
// already read: it ends the run at the next prompt all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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
    // SIGINT as a shell gives it, whatever the test runner has set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &interrupt);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(VESKAR_BINARY), nullptr};
    if (posix_spawn(&pid_, VESKAR_BINARY, &actions, &attributes, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    toProgram_ = in[1];
    fromProgram_ = out[0];
    outputEnd_ = out[1];
  }

  ~PipedProgram() {
    for (const int fd : {toProgram_, fromProgram_, outputEnd_}) {
      if (fd >= 0) ::close(fd);
    }
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  // Fills the program's output pipe to the brim (with bytes that the reading
  // then drops), so that its next write waits until the test reads again.
  void fillOutput() {
    ASSERT_GE(outputEnd_, 0);
    ASSERT_EQ(::fcntl(outputEnd_, F_SETFL, O_NONBLOCK), 0);
    const std::string filler(512, '#');
    for (const std::size_t chunk : {filler.size(), std::size_t{1}}) {
      ssize_t n;
      while ((n = ::write(outputEnd_, filler.data(), chunk)) > 0) fillerLeft_ += static_cast<std::size_t>(n);
      ASSERT_TRUE(n < 0 && errno == EAGAIN) << errno;
    }
  }

  // Waits until the program has read everything sent (the pipe to it is
  // empty); false at the deadline.
  bool inputTaken() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      int waiting = 0;
      if (::ioctl(toProgram_, FIONREAD, &waiting) != 0) return false;
      if (waiting == 0) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void signal(int sig) { ASSERT_EQ(::kill(pid_, sig), 0); }

  void closeInput() {
    ::close(toProgram_);
    toProgram_ = -1;
  }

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
    // The program's end must close the pipe for the reading to see it.
    if (outputEnd_ >= 0) ::close(outputEnd_);
    outputEnd_ = -1;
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
    std::string_view got(buffer, static_cast<std::size_t>(n));
    const std::size_t filler = std::min(fillerLeft_, got.size());
    got.remove_prefix(filler);
    fillerLeft_ -= filler;
    output.append(got);
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int toProgram_ = -1;
  int fromProgram_ = -1;
  int outputEnd_ = -1;  // the program's end of its output pipe, kept to fill it
  std::size_t fillerLeft_ = 0;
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

// The program shows shown after before, then stops at its next write (its
// output pipe full) while it works on rest, which it has read whole; a SIGINT
// then comes. The run must end at the prompt it stops before, as when a
// Ctrl-C stands there in the input (asIfTyped).
struct BusyBreakCase {
  const char* name;
  std::string_view before;
  std::string_view shown;
  std::string_view rest;
  std::string_view asIfTyped;
};

void PrintTo(const BusyBreakCase& c, std::ostream* os) { *os << c.name; }

class BreakWhileBusy : public ::testing::TestWithParam<BusyBreakCase> {};

TEST_P(BreakWhileBusy, EndsAtTheNextPromptWhateverIsWaiting) {
  const BusyBreakCase& c = GetParam();
  PipedProgram program;
  ASSERT_TRUE(program.started());
  program.send(c.before);
  ASSERT_TRUE(program.readUntilEndsWith(c.shown)) << program.output;
  program.fillOutput();
  program.send(c.rest);
  ASSERT_TRUE(program.inputTaken());
  program.signal(SIGINT);
  program.closeInput();
  EXPECT_EQ(program.finish(), 130);
  const test::SessionResult typed = test::runSession(c.asIfTyped);
  ASSERT_EQ(typed.status, 130);
  EXPECT_TRUE(program.output == typed.out)
      << "ends with:\n"
      << program.output.substr(program.output.size() - std::min<std::size_t>(program.output.size(), 300));
}

INSTANTIATE_TEST_SUITE_P(
    Busy, BreakWhileBusy,
    ::testing::Values(
        // Stopped inside the trace (its output far past the buffer), the
        // answer to the question after it waiting.
        BusyBreakCase{"Trace", "1\r\n", "ENTER A,B,C ? ", "720,1,720\r\nn\r\n", "1\r\n720,1,720\r\n\x03"},
        // Stopped at the next problem's entry, more problems waiting.
        BusyBreakCase{"BatchOfProblems", "0\r\n1,5,6\r\n", "(Y/N) ? ", "y\r\n1,5,6\r\ny\r\n2,5,3\r\nn\r\n",
                      "0\r\n1,5,6\r\ny\r\n\x03"},
        // Stopped at the question, its answer waiting.
        BusyBreakCase{"YesNoQuestion", "0\r\n", "ENTER A,B,C ? ", "1,5,6\r\nn\r\n", "0\r\n1,5,6\r\n\x03"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
