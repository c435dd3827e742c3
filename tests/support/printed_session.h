// SPDX-License-Identifier: MIT
// The flag-2 session of the whole-run transcripts (printer_flag2_spooler):
// trace lines, an answer and a prime line on paper, then the normal end. The
// tests that print through a command compare with its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/runtime.h"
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

// Standard output of a run whose printer command failed: the transcript of a
// working printer or, where a write met the command's end (which comes first
// is a race), the same cut by that error's report.
inline void expectOutputUnchangedOrCutByReport(const std::string& out, ErrorNumber number) {
  const std::string& screen = printedSession().screen;
  const std::string report = "\r\n" + std::string(errorText(number)) + " in module VESKAR   at address 0ACC:";
  const std::size_t at = out.find(report);
  if (at == std::string::npos) {
    EXPECT_EQ(out, screen);
    return;
  }
  EXPECT_TRUE(screen.starts_with(out.substr(0, at))) << out;
  EXPECT_TRUE(out.ends_with("\r\n")) << out;
  EXPECT_EQ(out.find("\r\n", at + report.size()), out.size() - 2) << out;
}

}  // namespace veskar::test
