// SPDX-License-Identifier: MIT
// The printer echo of a console that only reads lines, for the tests and
// fuzz checks of line reading: a twin of the console's printer channel.
#pragma once

#include <stdexcept>

#include "console/console.h"

namespace veskar::test {

// The printer echo of a console that only reads lines: any echo is a fault
// of the test.
inline PrinterEcho& unusedPrinter() {
  class Unused final : public PrinterEcho {
    void echo(const Statement&, ErrorSite) override {
      throw std::logic_error("a printer echo where none is due");
    }
  };
  static Unused unused;
  return unused;
}

}  // namespace veskar::test
