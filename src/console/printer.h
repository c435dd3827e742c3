// SPDX-License-Identifier: MIT
// The printer channel: an 80-column output channel with its own column, on
// the printer device. An echoed statement goes to it whole, item by item
// through the print statement's fit rule; the column never touches the
// screen's.
//
// Per character: the printer opens at its first byte (never earlier), every
// CR is followed by LF, and the 80th character of a line is followed at once
// by CR LF. The bytes of one echoed statement go to the device together, as
// one write (a device makes a write of each byte); the first byte it does not
// take ends the run with that condition's run-time error at the statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/print.h"
#include "console/runtime.h"
#include "host/printer_device.h"

namespace veskar {

// The run-time error of a failed open (deviceUnavailable) or of a write
// that answered condition (which is not done).
ErrorNumber printerError(PrinterCondition condition);

class PrinterChannel final : public OutputChannel, public PrinterEcho {
 public:
  static constexpr unsigned kLineWidth = 80;

  explicit PrinterChannel(PrinterDevice& device) : device_(device) {}

  unsigned lineWidth() const override { return kLineWidth; }
  unsigned column() const override { return column_; }
  void writeText(std::string_view text) override;
  void writeLineEnd() override;

  void echo(const Statement& statement, ErrorSite site) override;
  // Taken as they stand, in one device call, once the printer is open and
  // at the start of a line (where the first leaves it too).
  bool echoLaidOutPair(std::string_view first, ErrorSite firstSite, std::string_view second,
                       ErrorSite secondSite) override;

  // The end-of-program action: closes the device if it was opened.
  void closePrinter();
  bool isOpen() const { return isOpen_; }

 private:
  void writeChar(unsigned char c);
  void send(unsigned char byte) { pending_.push_back(static_cast<char>(byte)); }
  void deliver();

  PrinterDevice& device_;
  bool isOpen_ = false;
  std::uint8_t column_ = 0;
  std::string pending_;  // the statement's bytes not yet given to the device
  ErrorSite site_{};     // the statement being echoed, set by each echo
};

}  // namespace veskar
