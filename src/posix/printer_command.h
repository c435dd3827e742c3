// SPDX-License-Identifier: MIT
// A printer command: a process that receives the printer bytes on its
// standard input. This class owns all of it: the process, the pipe to it, the
// thread that writes the pipe (pipe_writer.h), and the judgement of its end.
//
// The command is started by open(), with /bin/sh -c. Each statement's
// outcome is the one its own write would have had: done, notReady when the
// pipe is full, 1 MiB more is held and the command takes nothing for the
// timeout, or, once the writer has seen the command close its input, the
// condition its end gives. finish, at the program end, ends its input, waits
// for it at most the timeout (SIGINT ends the wait sooner) and judges its
// end: exit status 0 having read all of its input is done; 126 or 127
// (cannot be run, not found) noSuchUnit; any other status, a signal, or
// status 0 with input left unread, otherFailure; still running notReady (it
// is left running: it may yet deliver the job). A failure is told on
// standard error in one line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

class PrinterCommand final : public PrinterDevice {
 public:
  PrinterCommand(std::string command, std::chrono::milliseconds timeout)
      : command_(std::move(command)), timeout_(timeout) {}
  ~PrinterCommand() override;
  PrinterCommand(const PrinterCommand&) = delete;
  PrinterCommand& operator=(const PrinterCommand&) = delete;

  // Starts the command; false when it cannot be started.
  bool open() override;
  PrinterCondition write(std::string_view bytes) override;
  // Two statements side by side in memory go in with one copy where the
  // ring takes both at once.
  PairWritten writePair(std::string_view first, std::string_view second) override;
  // The input stays open until finish, so that what the command prints
  // follows the dialogue on the terminal.
  void close() override {}
  bool hasJob() const override { return pid_ >= 0 && !finished_; }
  PrinterCondition finish() override;

 private:
  bool spawn(int readEnd);
  // A statement the pipe did not take: timed out, or its reader gone.
  PrinterCondition notTaking(PipeWriter::Outcome outcome);
  void closePipe();

  const std::string command_;
  const std::chrono::milliseconds timeout_;
  pid_t pid_ = -1;
  int fd_ = -1;                       // the pipe's write end
  std::unique_ptr<PipeWriter> pipe_;  // writes fd_, until finish
  bool finished_ = false;
  std::optional<CommandEnd> end_;  // once the command has been judged
};

}  // namespace veskar
