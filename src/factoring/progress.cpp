// SPDX-License-Identifier: MIT
#include "factoring/progress.h"

#include <algorithm>
#include <string_view>

#include "factoring/error_sites.h"
#include "numbers/numtext.h"

namespace veskar {
namespace {

// The count is a Single: it never passes this.
constexpr std::int64_t kCountLimit = kSingleCountLimit;

// The schedule after a line: the step grows by the increment, the increment
// grows tenfold once the step reaches ten increments, the step stays at most
// 1000.
void advanceSchedule(ProgressState& state) {
  state.reportStep =
      storeSingle(Extended(state.reportStep) + Extended(state.stepIncrement), site::progressNextStep);
  if (compare(Extended(state.reportStep) / Extended(state.stepIncrement), Extended(10.0f)) >= 0) {
    state.stepIncrement =
        storeSingle(Extended(state.stepIncrement) * Extended(10.0f), site::progressIncrement);
  }
  if (compare(state.reportStep, 1000.0f) > 0) state.reportStep = 1000.0f;
}

constexpr std::string_view kProgressText = " PRODUCTS CHECKED SO FAR";

}  // namespace

Statement progressLine(Single checkedCount) {
  return Statement().number(checkedCount).text(kProgressText).end();
}

void appendProgressLine(Single checkedCount, std::string& out) {
  out += formatNumber(checkedCount);
  out += ' ';
  out += kProgressText;
  out += "\r\n";
}

void progressStep(ProgressState& state, ProgressSink& sink) {
  state.checkedCount = storeSingle(Extended(state.checkedCount) + Extended(1.0f), site::progressCount);
  const std::int32_t d = roundToInt32(state.reportStep, site::progressRoundStep);
  const std::int32_t n = roundToInt32(state.checkedCount, site::progressRoundCount);
  if (remainderInt32(n, d) != 0) return;
  sink.progressLine(state.checkedCount);
  advanceSchedule(state);
}

void progressAdvance(ProgressState& state, std::uint64_t combinations, ProgressSink& sink) {
  while (combinations > 0) {
    // Both counters hold whole numbers here, so plain conversions are exact.
    const auto count = static_cast<std::int64_t>(state.checkedCount);
    const auto step = static_cast<std::int64_t>(state.reportStep);
    if (count >= kCountLimit) {
      // The count no longer moves, so either no further step reports, or
      // every one does (a step dividing 16777216, which the schedule never
      // produces): that case is left to the literal step.
      if (kCountLimit % step != 0) return;
      progressStep(state, sink);
      --combinations;
      continue;
    }
    const std::int64_t nextLine = (count / step + 1) * step;
    const std::int64_t target = std::min(nextLine, kCountLimit);
    const auto distance = static_cast<std::uint64_t>(target - count);
    if (combinations < distance) {
      state.checkedCount = static_cast<Single>(count + static_cast<std::int64_t>(combinations));
      return;
    }
    combinations -= distance;
    state.checkedCount = static_cast<Single>(target);
    if (target == nextLine) {
      sink.progressLine(state.checkedCount);
      advanceSchedule(state);
    }
  }
}

}  // namespace veskar
