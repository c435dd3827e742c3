// In-memory twin of the printer device: the bytes it took, and a scripted
// failure (absent at open, or a condition from a given byte on).
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "console/printer_device.h"

namespace veskar::testing {

class MemoryPrinter final : public PrinterDevice {
 public:
  bool open() override {
    ++opens;
    isOpen = present;
    return present;
  }
  PrinterCondition write(unsigned char byte) override {
    if (!isOpen) {
      ++writesWhileClosed;
      return PrinterCondition::refused;
    }
    if (paper.size() >= failAt) return failure;
    paper.push_back(static_cast<char>(byte));
    return PrinterCondition::done;
  }
  void close() override {
    ++closes;
    isOpen = false;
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
  int writesWhileClosed = 0;

 private:
  std::size_t failAt = std::numeric_limits<std::size_t>::max();
  PrinterCondition failure = PrinterCondition::done;
};

}  // namespace veskar::testing
