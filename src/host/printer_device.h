// SPDX-License-Identifier: MIT
// The line printer as the platform offers it: open (present or absent), write
// bytes answering a condition, close, and at the very end of the run the
// hand-over of a job that goes on after the close (a spooler command). The
// printer channel (printer.h) sits on this interface; the Linux adapter is
// printer_linux.h, and tests put an in-memory twin behind it.
#pragma once

#include <string_view>

namespace veskar {

// The outcome of a write.
enum class PrinterCondition {
  done,
  notReady,  // the device did not take a byte in time
  outOfPaper,
  writeFault,
  noSuchUnit,
  otherFailure,  // any other condition
  refused,       // the system rejected the request itself
};

// The outcome of two statements' writes made in one call: done, or the
// condition of the first byte not taken and whether it is the second's.
struct PairWritten {
  PrinterCondition condition;
  bool inSecond;
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Opens the printer for output; false when it is absent or refused.
  virtual bool open() = 0;
  // Sends the bytes of one echoed statement, in order, to an open printer;
  // returns done once the device has taken all of them, or the condition of
  // the first byte it did not take (the bytes before it have been sent,
  // nothing after it).
  virtual PrinterCondition write(std::string_view bytes) = 0;
  // Two statements' bytes as two writes would send them, one after the
  // other: nothing of the second once the first has failed.
  virtual PairWritten writePair(std::string_view first, std::string_view second) {
    const PrinterCondition condition = write(first);
    if (condition != PrinterCondition::done) return {condition, false};
    return {write(second), true};
  }
  // Closes an open printer; sends nothing.
  virtual void close() = 0;
  // Whether finish() has a job to hand over that may still write on the
  // terminal (a command that was started).
  virtual bool hasJob() const = 0;
  // Called once, after close, when the dialogue's last byte is out and the
  // terminal is back in its own mode: hands the job over and says how it
  // ended, done or the condition of its failure.
  virtual PrinterCondition finish() = 0;
};

}  // namespace veskar
