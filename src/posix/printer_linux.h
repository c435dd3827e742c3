// SPDX-License-Identifier: MIT
// The printer on Linux.
//
// Its target (host/printer_settings.h) is the path of a character device
// (default /dev/lp0), or "|command", a command that receives the bytes on
// its standard input (printer_command.h). A byte that waits past the timeout
// for the printer to take it makes the write answer notReady.
//
// A device takes one write per byte, and is closed at once by close; it has
// no job to hand over.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/printer_device.h"
#include "host/printer_settings.h"

namespace veskar {

inline constexpr const char* kLinuxDefaultPrinter = "/dev/lp0";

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
