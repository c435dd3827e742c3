// SPDX-License-Identifier: MIT
// In-memory twin of the printer device: the bytes it took, and a scripted
// failure (absent at open, a condition from a given byte on, or a job that
// ends in a condition at the hand-over).
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "host/printer_device.h"

namespace veskar::test {

class MemoryPrinter final : public PrinterDevice {
 public:
  bool open() override {
    ++opens;
    isOpen = present;
    return present;
  }
  PrinterCondition write(std::string_view bytes) override {
    ++writes;
    if (!isOpen) {
      ++writesWhileClosed;
      return PrinterCondition::refused;
    }
    const std::size_t room = paper.size() < failAt ? failAt - paper.size() : 0;
    paper.append(bytes.substr(0, room));
    return bytes.size() <= room ? PrinterCondition::done : failure;
  }
  void close() override {
    ++closes;
    isOpen = false;
  }
  bool hasJob() const override { return opens > 0 && present && finishes == 0; }
  PrinterCondition finish() override {
    ++finishes;
    finishedWhileOpen = finishedWhileOpen || isOpen;
    return opens > 0 && present ? endCondition : PrinterCondition::done;
  }

  // Fails every write from the byte with this index on.
  void failFrom(std::size_t index, PrinterCondition condition) {
    failAt = index;
    failure = condition;
  }

  bool present = true;
  bool isOpen = false;
  std::string paper;
  int opens = 0;
  int closes = 0;
  int writes = 0;  // one per echoed statement
  int finishes = 0;
  bool finishedWhileOpen = false;
  // How a job that was opened ends at the hand-over.
  PrinterCondition endCondition = PrinterCondition::done;
  int writesWhileClosed = 0;

 private:
  std::size_t failAt = std::numeric_limits<std::size_t>::max();
  PrinterCondition failure = PrinterCondition::done;
};

}  // namespace veskar::test
