// SPDX-License-Identifier: MIT
// The progress report: a running count of the sign combinations tried, with
// a line at 10, 20, ..., 90, 100, 200, ..., 900 and every multiple of 1000.
#pragma once

#include <cstdint>
#include <string>

#include "console/print.h"
#include "numbers/arith.h"

namespace veskar {

// The report's counters, set to 0, 10 and 10 at the start of every search.
struct ProgressState {
  Single checkedCount = 0.0f;
  Single reportStep = 10.0f;
  Single stepIncrement = 10.0f;
};

// The line for a count: " 10  PRODUCTS CHECKED SO FAR", on the screen only.
Statement progressLine(Single checkedCount);
// The same line as laid out from column 0 (at most 38 characters, so never
// broken), with its CR LF, appended to out.
void appendProgressLine(Single checkedCount, std::string& out);

// Receives the count of every progress line, in order.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void progressLine(Single checkedCount) = 0;
};

// One sign combination counted: the count grows by one (it stops at 16777216,
// where a Single counter stops growing) and a line is due whenever the count
// is a multiple of reportStep.
void progressStep(ProgressState& state, ProgressSink& sink);

// The same as `combinations` calls of progressStep, in time proportional to
// the lines it reports. The state must be one that progressStep reaches from
// the start of a search (whole-number counters).
void progressAdvance(ProgressState& state, std::uint64_t combinations, ProgressSink& sink);

}  // namespace veskar
