// SPDX-License-Identifier: MIT
// The printer on Linux, and its settings from the environment.
//
// VESKAR_PRINTER is the path of a character device (default /dev/lp0), or
// "|command", a shell command that receives the bytes on its standard input.
// VESKAR_PRINTER_TIMEOUT is how many seconds a byte may wait for the printer
// to take it before the write answers notReady, and how long the program end
// waits for a command to finish its job.
//
// A device takes one write per byte. A command's input is written by a thread
// of its own (pipe_writer.h), each statement's outcome still the one of its
// own write; the command's end is judged when the run is over: exit status 0 is
// done, 126 or 127 (cannot be run, not found) noSuchUnit, any other status or
// a signal otherFailure, still running when the wait ends notReady (it is
// left running: it may yet deliver the job). A failure is told on standard
// error in one line.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/printer_device.h"
#include "posix/pipe_writer.h"

namespace veskar {

struct PrinterSettings {
  static constexpr const char* kDefaultTarget = "/dev/lp0";
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

  std::string target = kDefaultTarget;  // a device path, or "|command"
  std::chrono::milliseconds timeout = kDefaultTimeout;
};

// The settings from the two variables' values (nullptr when unset). An empty
// printer value means the default; a timeout that is not a number of seconds
// from 0 up means the default timeout.
PrinterSettings printerSettings(const char* printer, const char* timeout);
PrinterSettings printerSettingsFromEnvironment();

// Maps the errno of a failed write onto its condition.
PrinterCondition conditionForWriteError(int error);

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

class LinuxPrinterDevice final : public PrinterDevice {
 public:
  explicit LinuxPrinterDevice(PrinterSettings settings) : settings_(std::move(settings)) {}
  ~LinuxPrinterDevice() override;
  LinuxPrinterDevice(const LinuxPrinterDevice&) = delete;
  LinuxPrinterDevice& operator=(const LinuxPrinterDevice&) = delete;

  bool open() override;
  PrinterCondition write(std::string_view bytes) override;
  PairWritten writePair(std::string_view first, std::string_view second) override;
  // A device is closed at once; a command keeps its input until finish, so
  // that what it prints follows the dialogue on the terminal.
  void close() override;
  bool hasJob() const override { return child_ >= 0 && !finished_; }
  // For a command: ends its input, waits for it at most the timeout (SIGINT
  // ends the wait sooner) and judges its end.
  PrinterCondition finish() override;

 private:
  bool openDevice(const std::string& path);
  bool startCommand(const std::string& command);
  PrinterCondition writeByte(unsigned char byte);
  // A statement the command's pipe did not take: timed out, or its reader gone.
  PrinterCondition commandNotTaking(PipeWriter::Outcome outcome);
  void closeFd();

  PrinterSettings settings_;
  int fd_ = -1;
  pid_t child_ = -1;                  // the command, when the printer is one
  std::unique_ptr<PipeWriter> pipe_;  // the command's input, while it has one
  bool finished_ = false;
  std::optional<CommandEnd> end_;  // once the command has been judged
  struct termios savedTermios_ {};
  bool termiosSaved_ = false;
};

}  // namespace veskar
