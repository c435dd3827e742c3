// SPDX-License-Identifier: MIT
#include "editor/answer_wait.h"

#include <algorithm>

namespace veskar {

void AnswerWait::answered(AnswerTopic topic, Clock::time_point at) {
  std::deque<Clock::time_point>& questions = open(topic);
  // With no open question, front() and pop_front() on the deque would be undefined.
  if (questions.empty()) return;
  longest_ = std::max(longest_, at - questions.front());
  questions.pop_front();
}

std::chrono::milliseconds AnswerWait::longestRoundTrip() const {
  return std::chrono::ceil<std::chrono::milliseconds>(longest_);
}

std::chrono::milliseconds AnswerWait::wait() const {
  // With the default floor, a longest trip of 400 ms gives 1600 ms, while 100 ms, or no answer
  // yet, gives 1000.
  return std::clamp(longestRoundTrip() * kRoundTripMultiple, shortest_, kLongestAnswerWait);
}

}  // namespace veskar
