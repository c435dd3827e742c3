// SPDX-License-Identifier: MIT
// The record of one whole run, judged by what holds whatever the dialogue in
// between: how the run ended, that nothing follows the end, what the printer
// received, and the text form of every number printed. The dialogue's lines
// and their order are the transcripts' and the unit tests' to state.
#pragma once

#include <cstddef>
#include <string_view>

#include "checks/check.h"
#include "console/runtime.h"

namespace veskar::fuzz {

// A printer that fails: every byte from failsAt on (0 for an absent
// printer) ends the run with error.
struct PrinterScript {
  bool failing = false;
  ErrorNumber error = ErrorNumber::deviceUnavailable;
  std::size_t failsAt = 0;
};

// One run with standard input and output redirected.
struct RunRecord {
  std::string_view input;  // standard input
  std::size_t consumed;    // bytes of it the run read
  std::string_view out;    // standard output
  std::string_view paper;  // the bytes the printer received
  // The bytes a printer that never fails receives in the same run (paper
  // itself when the printer does not fail).
  std::string_view fullPaper;
  int status;  // the exit status
  PrinterScript printer;
};

CheckResult checkTranscript(const RunRecord& run);

}  // namespace veskar::fuzz
