// SPDX-License-Identifier: MIT
// The printer on Linux, and its settings from the environment.
//
// VESKAR_PRINTER is the path of a character device (default /dev/lp0), or
// "|command", a shell command that receives the bytes on its standard input
// (printer_command.h). VESKAR_PRINTER_TIMEOUT is how many seconds a byte may
// wait for the printer to take it before the write answers notReady, and how
// long the program end waits for a command to finish its job.
//
// A device takes one write per byte, and is closed at once by close; it has
// no job to hand over.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/printer_device.h"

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

// The device file or the command, as the setting chooses.
class LinuxPrinterDevice final : public PrinterDevice {
 public:
  explicit LinuxPrinterDevice(const PrinterSettings& settings);

  bool open() override { return chosen_->open(); }
  PrinterCondition write(std::string_view bytes) override { return chosen_->write(bytes); }
  PairWritten writePair(std::string_view first, std::string_view second) override {
    return chosen_->writePair(first, second);
  }
  void close() override { chosen_->close(); }
  bool hasJob() const override { return chosen_->hasJob(); }
  PrinterCondition finish() override { return chosen_->finish(); }

 private:
  std::unique_ptr<PrinterDevice> chosen_;  // the device file or the command
};

}  // namespace veskar
