// SPDX-License-Identifier: MIT
// The program run on a pseudo-terminal, its screen read through an emulator
// in the test process: keys in at the terminal's side, cells and cursor out.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace veskar::test {

struct PtyOptions {
  std::string binary;
  int rows = 25;
  int cols = 80;
  bool redirectOutput = false;  // standard output to a file, not the terminal
  // Standard output to a pipe whose reader copies it to the terminal and to
  // the file (as "veskar | tee file" does).
  bool copyOutput = false;
  std::string input;                    // when set: standard input from a file holding it
  std::vector<std::string> env;         // NAME=VALUE added to the environment
  std::string term = "xterm-256color";  // empty: TERM unset
  bool nonBlocking = false;             // the terminal left non-blocking (O_NONBLOCK) by an earlier program
  std::string lang = "C.UTF-8";
  // Whether the terminal answers what the program asks of it (cursor
  // position requests), as a live terminal does.
  bool answers = true;
  // How long each answer takes to come back (a slow link between the
  // program and the terminal).
  std::chrono::milliseconds answerDelay{0};
  // Typed before the program starts, while the terminal is still canonical.
  std::string typedBeforeStart;
  // Started with SIGHUP ignored, as nohup starts a program.
  bool hangupIgnored = false;
};

class PtyRun {
 public:
  explicit PtyRun(const PtyOptions& options);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Generous, for a loaded machine; a passing test never waits this long.
  static constexpr std::chrono::milliseconds kDeadline{15000};

  VtermScreen& screen() { return screen_; }
  // Answers that the slow link still holds.
  bool answersOnTheWay() const { return !delayed_.empty(); }
  // Every byte the terminal received so far.
  const std::string& received() const { return received_; }

  void type(std::string_view bytes);
  // Reads the program's output into the screen until the condition holds
  // (true) or the deadline passes (false).
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kDeadline);
  // Output shown for this long without the condition becoming true.
  bool staysFalse(const std::function<bool()>& condition, std::chrono::milliseconds span);
  bool screenShows(std::string_view text) const;

  void signal(int sig);
  void resize(int rows, int cols);
  // The terminal's settings, read at the terminal's side, now and as they
  // were before the program started.
  struct termios termios() const;
  const struct termios& initialTermios() const { return initial_; }
  // Bytes typed but not yet read by the program.
  int unreadInput() const;
  // Bytes the program wrote that the terminal's side has not read yet (not
  // counted on: what the kernel still holds in its buffers).
  int unreadOutput() const;
  // Waits for the end of the process; its wait status, or -1 at the deadline.
  int waitExit();
  // Whether the process has ended (without waiting).
  bool exitedNow();
  // Whether the program is blocked waiting for input (not, for instance, in
  // the pause before the closing prompt's wait).
  bool waitingForInput() const;
  // Whether the program is blocked in a system call that is no wait for
  // input: on the terminal's side, a write held up while nobody reads.
  bool heldUpWriting() const;
  // Waits until the process has stopped (true) or the deadline passed.
  bool waitStopped();
  // What the program wrote to standard output when it was redirected.
  std::string output() const;

 private:
  void pump(int milliseconds);
  // Types the answers whose delay has passed.
  void deliverAnswers();

  VtermScreen screen_;
  std::string received_;
  bool answers_;
  std::chrono::milliseconds answerDelay_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> delayed_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;    // the program
  pid_t shell_ = -1;  // its parent, our child
  bool exited_ = false;
  int status_ = 0;
  std::string outputPath_;
  struct termios initial_ {};
};

bool sameSettings(const struct termios& a, const struct termios& b);

// Whether the process is blocked in a system call that waits for input.
bool processWaitsForInput(pid_t pid);
// Whether the process is blocked in any system call (held up by a printer
// that takes nothing, say).
bool processIsBlocked(pid_t pid);

}  // namespace veskar::test
