// SPDX-License-Identifier: MIT
// How long the program waits for the terminal to answer a question (where
// its cursor stands).
//
// A terminal behind a slow link (ssh over a slow line) answers late, but it
// answers; one that has gone never does. So the wait follows the terminal:
// every answer's round trip is measured, from the question to the answer,
// also when the answer comes after its wait was over, and the wait is
// kRoundTripMultiple times the longest round trip seen, never less than its
// floor (kShortestAnswerWait in the program) and never more than kLongestAnswerWait (a round trip
// that looks long because the program was busy when the answer came cannot
// make a terminal that has gone hold the run for long). The terminal answers
// its questions in order, so an answer belongs to the oldest open question of
// its kind.
#pragma once

#include <cassert>
#include <chrono>
#include <deque>

namespace veskar {

// What is asked: the answers of each kind come in the order of their
// questions.
enum class AnswerTopic { cursorPosition, deviceAttributes };

class AnswerWait {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kShortestAnswerWait{1000};
  static constexpr std::chrono::milliseconds kLongestAnswerWait{30000};
  static constexpr int kRoundTripMultiple = 4;

  // The program always waits at least kShortestAnswerWait; only a test of a
  // slow link lowers the floor, so that its late answers cost it little time.
  explicit AnswerWait(std::chrono::milliseconds shortest = kShortestAnswerWait) : shortest_(shortest) {
    assert(shortest.count() > 0 && shortest <= kLongestAnswerWait);
  }

  void asked(AnswerTopic topic, Clock::time_point at) { open(topic).push_back(at); }
  // The answer to the oldest open question of the topic came at this time;
  // nothing when none is open (a report nobody asked for).
  void answered(AnswerTopic topic, Clock::time_point at);
  std::chrono::milliseconds wait() const;
  std::chrono::milliseconds longestRoundTrip() const;

 private:
  std::deque<Clock::time_point>& open(AnswerTopic topic) { return open_[static_cast<int>(topic)]; }

  std::deque<Clock::time_point> open_[2];
  std::chrono::milliseconds shortest_;
  Clock::duration longest_{};
};

}  // namespace veskar
