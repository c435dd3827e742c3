// SPDX-License-Identifier: MIT
// The flag-2 session of the whole-run transcripts (printer_flag2_spooler):
// trace lines, an answer and a prime line on paper, then the normal end. The
// tests that print through a command compare with its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace veskar::test {

struct PrintedSession {
  std::string input;
  std::string screen;  // standard output with a working printer
  std::string paper;
};

// Reads the transcript files of the source tree (VESKAR_SOURCE_DIR of the
// test binary).
inline const PrintedSession& printedSession() {
  static const PrintedSession session = [] {
    const std::string base = std::string(VESKAR_SOURCE_DIR) + "/tests/transcripts/printer_flag2_spooler";
    return PrintedSession{readFile(base + ".in"), readFile(base + ".out"), readFile(base + ".printer")};
  }();
  return session;
}

}  // namespace veskar::test
