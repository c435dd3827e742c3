// SPDX-License-Identifier: MIT
#include "editor/answer_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace veskar {
namespace {

using std::chrono::milliseconds;

struct Exchange {
  int askedAt;     // ms from the start
  int answeredAt;  // -1: never answered
};

struct WaitCase {
  const char* name;
  std::vector<Exchange> exchanges;
  int wantWait;
};

// The questions are asked in order, and the answers come in order of the
// questions, as a terminal gives them.
TEST(AnswerWait, FollowsTheLongestRoundTrip) {
  const std::vector<WaitCase> cases = {
      {"nothing asked yet", {}, 1000},
      {"no answer yet", {{0, -1}}, 1000},
      {"a fast terminal keeps the first second", {{0, 5}, {100, 140}}, 1000},
      {"a 1.5 s link waits four round trips", {{0, 1500}}, 6000},
      {"the longest round trip counts, not the last", {{0, 1500}, {2000, 2010}}, 6000},
      {"a late answer belongs to the oldest open question", {{0, -1}, {1000, -1}}, 1000},
      {"answers of two open questions in order", {{0, 1200}, {100, 1300}}, 4800},
      {"a round trip that looks very long is capped", {{0, 20000}}, 30000},
  };
  for (const WaitCase& c : cases) {
    AnswerWait wait;
    const auto start = AnswerWait::Clock::time_point{};
    std::vector<int> answers;
    for (const Exchange& e : c.exchanges) {
      wait.asked(AnswerTopic::cursorPosition, start + milliseconds(e.askedAt));
      if (e.answeredAt >= 0) answers.push_back(e.answeredAt);
    }
    for (const int at : answers) wait.answered(AnswerTopic::cursorPosition, start + milliseconds(at));
    EXPECT_EQ(wait.wait(), milliseconds(c.wantWait)) << c.name;
  }
}

// Answers beyond the questions asked (a report nobody asked for) change
// nothing.
TEST(AnswerWait, AnswerWithoutAQuestionIsIgnored) {
  AnswerWait wait;
  wait.answered(AnswerTopic::cursorPosition, AnswerWait::Clock::time_point{} + milliseconds(5000));
  EXPECT_EQ(wait.wait(), AnswerWait::kShortestAnswerWait);
  EXPECT_EQ(wait.longestRoundTrip(), milliseconds(0));
}

// A question of one kind left unanswered (a terminal that does not know it)
// does not take the answer of another kind: each kind keeps its own order.
TEST(AnswerWait, EachKindOfAnswerHasItsOwnQuestions) {
  AnswerWait wait;
  const auto start = AnswerWait::Clock::time_point{};
  wait.asked(AnswerTopic::deviceAttributes, start);
  wait.asked(AnswerTopic::cursorPosition, start + milliseconds(20000));
  wait.answered(AnswerTopic::cursorPosition, start + milliseconds(20300));
  EXPECT_EQ(wait.longestRoundTrip(), milliseconds(300));
  wait.answered(AnswerTopic::deviceAttributes, start + milliseconds(1500));
  EXPECT_EQ(wait.wait(), milliseconds(6000));
}

// A lowered floor (the slow-link test's program) keeps the rule above it.
TEST(AnswerWait, ALoweredFloorStillFollowsTheRoundTrip) {
  AnswerWait wait(milliseconds(250));
  const auto start = AnswerWait::Clock::time_point{};
  EXPECT_EQ(wait.wait(), milliseconds(250));
  wait.asked(AnswerTopic::cursorPosition, start);
  wait.answered(AnswerTopic::cursorPosition, start + milliseconds(40));
  EXPECT_EQ(wait.wait(), milliseconds(250));
  wait.asked(AnswerTopic::cursorPosition, start + milliseconds(100));
  wait.answered(AnswerTopic::cursorPosition, start + milliseconds(475));
  EXPECT_EQ(wait.wait(), milliseconds(1500));
}

}  // namespace
}  // namespace veskar
