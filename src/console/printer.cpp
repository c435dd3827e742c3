// SPDX-License-Identifier: MIT
#include "console/printer.h"

#include <algorithm>

namespace veskar {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;

}  // namespace

ErrorNumber printerError(PrinterCondition condition) {
  switch (condition) {
    case PrinterCondition::notReady:
      return ErrorNumber::deviceTimeout;
    case PrinterCondition::outOfPaper:
      return ErrorNumber::outOfPaper;
    case PrinterCondition::writeFault:
      return ErrorNumber::deviceFault;
    case PrinterCondition::otherFailure:
      return ErrorNumber::deviceIOError;
    case PrinterCondition::done:  // not a failure; never asked
    case PrinterCondition::noSuchUnit:
    case PrinterCondition::refused:
      break;
  }
  return ErrorNumber::deviceUnavailable;
}

void PrinterChannel::writeText(std::string_view text) {
  for (const char c : text) writeChar(static_cast<unsigned char>(c));
}

void PrinterChannel::writeLineEnd() { writeChar(kCarriageReturn); }

void PrinterChannel::echo(const Statement& statement, ErrorSite site) {
  site_ = site;
  pending_.clear();
  // Printable lines that end before the last column need none of the
  // per-character rules: the plain layout is the paper (the trace lines, all
  // of them).
  const Statement::Layout plain = statement.layOut(kLineWidth, column_, pending_);
  if (isOpen_ && plain.printable && plain.widest < kLineWidth) {
    column_ = static_cast<std::uint8_t>(plain.column);
  } else {
    pending_.clear();
    statement.printOn(*this);
  }
  deliver();
}

bool PrinterChannel::echoLaidOutPair(std::string_view first, ErrorSite firstSite, std::string_view second,
                                     ErrorSite secondSite) {
  if (!isOpen_ || column_ != 0) return false;
  // The lines are the paper as they stand: handed on without a copy.
  const PairWritten written = device_.writePair(first, second);
  if (written.condition != PrinterCondition::done) {
    raiseRunTimeError(printerError(written.condition), written.inSecond ? secondSite : firstSite);
  }
  return true;
}

void PrinterChannel::closePrinter() {
  if (!isOpen_) return;
  device_.close();
  isOpen_ = false;
}

void PrinterChannel::writeChar(unsigned char c) {
  if (!isOpen_) {
    if (!device_.open()) raiseRunTimeError(ErrorNumber::deviceUnavailable, site_);
    isOpen_ = true;
  }
  if (c >= 32) {
    ++column_;
  } else if (c == kCarriageReturn) {
    column_ = 0;
  } else if (c == kBackspace && column_ != 0) {
    --column_;
  }
  send(c);
  if (c == kCarriageReturn) send(kLineFeed);
  // The width is never the "no breaks" width 255, so a full line always breaks.
  if (c >= 32 && column_ >= kLineWidth) {
    send(kCarriageReturn);
    send(kLineFeed);
    column_ = 0;
  }
}

void PrinterChannel::deliver() {
  if (pending_.empty()) return;
  const PrinterCondition condition = device_.write(pending_);
  pending_.clear();
  if (condition != PrinterCondition::done) raiseRunTimeError(printerError(condition), site_);
}

}  // namespace veskar
