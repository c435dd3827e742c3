// SPDX-License-Identifier: MIT
#include "editor/answer_wait.h"

#include <algorithm>

namespace veskar {

void AnswerWait::answered(Clock::time_point at) {
  if (open_.empty()) return;
  longest_ = std::max(longest_, at - open_.front());
  open_.pop_front();
}

std::chrono::milliseconds AnswerWait::longestRoundTrip() const {
  return std::chrono::ceil<std::chrono::milliseconds>(longest_);
}

std::chrono::milliseconds AnswerWait::wait() const {
  return std::clamp(longestRoundTrip() * kRoundTripMultiple, kShortestAnswerWait, kLongestAnswerWait);
}

}  // namespace veskar
