// SPDX-License-Identifier: MIT
// A printer command: a process that receives the printer bytes on its
// standard input. This class owns all of it: the process, the pipe to it, the
// thread that writes the pipe (pipe_writer.h), and the judgement of its end.
//
// The command is started by open(). One of plain words (letters, digits and
// "_-./,+%@=:" between blanks, the first word no assignment and none the
// shell keeps for itself) is started directly, so that one that cannot be
// started fails the open, as a missing device does; any other, and a script
// without a "#!" line, is run by /bin/sh -c.
//
// No outcome depends on how fast the command runs:
//   - write answers done, or notReady once the pipe is full, 1 MiB more is
//     held and the command takes nothing for the timeout (a count of bytes
//     fixed by the run). A command that has closed its input has its bytes
//     dropped, and write still answers done: the statement at which that is
//     seen would depend on the command's speed, so it is judged at the end;
//   - finish, at the program end: ends its input, waits for it at most the
//     timeout (SIGINT ends the wait sooner) and judges its end: exit status 0
//     having read all of its input is done; 126 or 127 (cannot be run, not
//     found) noSuchUnit; any other status, a signal, or status 0 with input
//     left unread or dropped, otherFailure; still running notReady (it is
//     left running: it may yet deliver the job).
// A failure, the open's too, is told on standard error in one line, the
// command quoted with its control characters escaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/printer_device.h"
#include "posix/pipe_writer.h"

namespace veskar {

// How a command ended, or that it had not when the wait for it ended.
// unknown: it was reaped elsewhere. leftInput: it exited with status 0 but
// left bytes of its input unread (or met its pipe closed), so the printout
// is not whole.
struct CommandEnd {
  enum class Kind { exited, signalled, running, interrupted, unknown, leftInput } kind = Kind::exited;
  int code = 0;  // the exit status, or the signal's number
};

PrinterCondition conditionForCommandEnd(const CommandEnd& end);
// What happened, for the line on standard error ("exited with status 1").
std::string describeCommandEnd(const CommandEnd& end, std::chrono::milliseconds waited);

// The words of a command that needs no shell, or nothing when it does.
std::optional<std::vector<std::string>> plainWords(std::string_view command);

class PrinterCommand final : public PrinterDevice {
 public:
  PrinterCommand(std::string command, std::chrono::milliseconds timeout)
      : command_(std::move(command)), timeout_(timeout) {}
  ~PrinterCommand() override;
  PrinterCommand(const PrinterCommand&) = delete;
  PrinterCommand& operator=(const PrinterCommand&) = delete;

  // Starts the command; false, with a line on standard error, when it
  // cannot be started.
  bool open() override;
  PrinterCondition write(std::string_view bytes) override;
  // Two statements side by side in memory go in with one copy where the
  // ring takes both at once; a timeout then is the first's.
  PairWritten writePair(std::string_view first, std::string_view second) override;
  // The input stays open until finish, so that what the command prints
  // follows the dialogue on the terminal.
  void close() override {}
  bool hasJob() const override { return pid_ >= 0 && !finished_; }
  PrinterCondition finish() override;

 private:
  // 0, or the errno of a start that failed.
  int spawn(int readEnd);
  int spawnWith(std::vector<std::string> words, int readEnd);
  PrinterCondition outcomeOf(PipeWriter::Outcome outcome);
  void tell(const std::string& what) const;
  void closePipe();

  const std::string command_;
  const std::chrono::milliseconds timeout_;
  pid_t pid_ = -1;
  int fd_ = -1;                       // the pipe's write end
  std::unique_ptr<PipeWriter> pipe_;  // writes fd_, until finish
  bool inputLost_ = false;            // a statement was put after the command closed its input
  bool finished_ = false;
};

}  // namespace veskar
