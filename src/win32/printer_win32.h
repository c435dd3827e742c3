// SPDX-License-Identifier: MIT
// The printer on Windows, as on Linux (printer_linux.h) but for the
// system's names.
//
// Its target (host/printer_settings.h) is a device (default LPT1), or
// "|command", a command that
// receives the bytes on its standard input. A reserved device name (LPT1 to
// LPT9, COM1 to COM9, PRN, AUX; a colon after it allowed) is the system's
// device whatever the system maps it to (wine: a file or a Unix device in
// its prefix's dosdevices), never a file of that name; any other path must
// name a character device. The command is started by CreateProcess as it
// is written, with no shell in between; only a command that asks for a
// shell, by a redirection, pipe or other operator of cmd (< > | & ^ %), runs
// as cmd /s /c "command". A write that waits past the timeout answers
// notReady.
//
// A write's failure is the condition of its system error: a full disk
// (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL) and paper out are outOfPaper, as
// ENOSPC is on Linux. The command's end is judged at the run's end: exit
// status 0 is done, a program not found (also cmd's 9009) noSuchUnit, any
// other status otherFailure, still running notReady; a failure is told on
// standard error in one line.
#pragma once

#include <chrono>
#include <string>

#include "host/printer_device.h"
#include "host/printer_settings.h"

namespace veskar {

inline constexpr const char* kWindowsDefaultPrinter = "LPT1";

// The device path that opens target: "\\.\NAME" for a reserved device name,
// else target as it is.
std::string devicePath(const std::string& target, bool& reserved);
// How a command is started: the program to run (empty: the command line's
// first word, found as CreateProcess finds it) and its command line. A
// command that asks for a shell runs as cmd /s /c "command" (/s: the outer
// quotes go and the command is left as written), cmd the system's own from
// systemDirectory, never one found in the current directory.
struct CommandStart {
  std::string application;
  std::string line;
};
CommandStart commandStart(const std::string& command, const std::string& systemDirectory);
// The condition of a write that failed with a system error code.
PrinterCondition conditionForSystemError(unsigned long error);

class Win32PrinterDevice final : public PrinterDevice {
 public:
  explicit Win32PrinterDevice(PrinterSettings settings);
  ~Win32PrinterDevice() override;
  Win32PrinterDevice(const Win32PrinterDevice&) = delete;
  Win32PrinterDevice& operator=(const Win32PrinterDevice&) = delete;

  bool open() override;
  PrinterCondition write(std::string_view bytes) override;
  void close() override;
  bool hasJob() const override { return process_ != nullptr && !finished_; }
  PrinterCondition finish() override;

 private:
  bool openDevice();
  bool startCommand(const std::string& command);
  PrinterCondition writeDevice(std::string_view bytes);
  PrinterCondition writePipe(std::string_view bytes);
  // The command's end, waited for at most the timeout.
  PrinterCondition judgeCommand(bool inputTaken);

  PrinterSettings settings_;
  void* handle_ = nullptr;   // HANDLE: the device, or the command's input
  void* process_ = nullptr;  // HANDLE of the command
  void* event_ = nullptr;    // the device's overlapped writes
  unsigned long long offset_ = 0;
  bool finished_ = false;
  bool judged_ = false;
  PrinterCondition end_ = PrinterCondition::done;
  unsigned long endCode_ = 0;  // the command's exit status, once judged
};

}  // namespace veskar
