// SPDX-License-Identifier: MIT
#include "factoring/progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/search_log.h"

namespace veskar {
namespace {

using test::sameBits;

// Keeps the reported counts in the order they arrive, so that a run's lines can be compared as one
// vector.
class Counts final : public ProgressSink {
 public:
  void progressLine(Single count) override { lines.push_back(count); }
  std::vector<Single> lines;
};

// Takes the steps one at a time with a fresh sink, so the result holds the lines of these steps
// alone. The state is advanced in place, and callers read its counters afterwards. Zero steps give
// an empty vector and leave the state as it was.
std::vector<Single> linesOfSteps(ProgressState& state, std::uint64_t steps) {
  Counts counts;
  for (std::uint64_t i = 0; i < steps; ++i) progressStep(state, counts);
  return counts.lines;
}

TEST(ProgressLine, CountThenText) {
  const struct {
    Single count;
    const char* line;
  } rows[] = {
      {10, " 10  PRODUCTS CHECKED SO FAR"},          {100, " 100  PRODUCTS CHECKED SO FAR"},
      {1000, " 1000  PRODUCTS CHECKED SO FAR"},      {1000000, " 1000000  PRODUCTS CHECKED SO FAR"},
      {10000000, " 1E+07  PRODUCTS CHECKED SO FAR"}, {10001000, " 1.0001E+07  PRODUCTS CHECKED SO FAR"}};
  // Both ways of laying out the line must give the same bytes, CR LF included, and the append must
  // keep what the string already held. The rows straddle the change of number form: 1000000 has
  // seven digits and is written out, while 10000000 has eight and turns to 1E+07.
  for (const auto& row : rows) {
    test::PaperChannel paper;
    progressLine(row.count).printOn(paper);
    EXPECT_EQ(paper.bytes, std::string(row.line) + "\r\n");
    std::string laidOut = "before";
    appendProgressLine(row.count, laidOut);
    EXPECT_EQ(laidOut, "before" + paper.bytes);
  }
}

// Any state that the steps reach once the count has passed 1000: the step and
// the increment are both 1000 from the line for 1000 on.
ProgressState lateState(Single count) { return ProgressState{count, 1000.0f, 1000.0f}; }

TEST(ProgressStepTest, ReportsAtTensThenHundredsThenThousands) {
  ProgressState state;
  // Ending at 5500, halfway between two lines, shows that the count goes on without a line while
  // the step stays at 1000.
  const std::vector<Single> lines = linesOfSteps(state, 5500);
  std::vector<Single> expected;
  for (int c = 10; c <= 90; c += 10) expected.push_back(static_cast<Single>(c));
  for (int c = 100; c <= 900; c += 100) expected.push_back(static_cast<Single>(c));
  for (int c = 1000; c <= 5000; c += 1000) expected.push_back(static_cast<Single>(c));
  EXPECT_EQ(lines, expected);  // so 1500 and 2500 print nothing
  EXPECT_EQ(state.checkedCount, 5500.0f);
  EXPECT_EQ(state.reportStep, 1000.0f);
  EXPECT_EQ(state.stepIncrement, 1000.0f);
}

TEST(ProgressStepTest, ScheduleMovesToHundredsAtNinetyAndToThousandsAtNineHundred) {
  struct Point {
    std::uint64_t steps;
    Single reportStep;
    Single stepIncrement;
  };
  // Up to 900 the report step is the next count to be reported: the line for 10 moves it to 20,
  // the one for 90 to 100 with an increment of 100. From 1000 on it stays at 1000, yet 2000 and
  // 3000 are still reported, so there it works as an interval.
  const Point points[] = {{0, 10, 10},        {9, 10, 10},       {10, 20, 10},    {80, 90, 10},
                          {90, 100, 100},     {100, 200, 100},   {800, 900, 100}, {900, 1000, 1000},
                          {1000, 1000, 1000}, {2000, 1000, 1000}};
  for (const Point& p : points) {
    SCOPED_TRACE(p.steps);
    ProgressState state;
    linesOfSteps(state, p.steps);
    EXPECT_EQ(state.checkedCount, static_cast<Single>(p.steps));
    EXPECT_EQ(state.reportStep, p.reportStep);
    EXPECT_EQ(state.stepIncrement, p.stepIncrement);
  }
}

TEST(ProgressStepTest, CountStopsAt16777216WithNoFurtherLine) {
  // The steps from 1000 on keep step and increment at 1000 (checked above),
  // so this state is one that the count goes through.
  ProgressState state = lateState(16776000.0f);
  // The count reaches 16777216 after 1216 steps. A Single has 24 significant bits, so adding 1
  // there rounds back to the same value, and the other 1784 steps change nothing. As 16777216 is
  // no multiple of 1000, the stuck count doesn't repeat a line.
  const std::vector<Single> lines = linesOfSteps(state, 3000);
  EXPECT_EQ(lines, (std::vector<Single>{16777000.0f}));
  EXPECT_EQ(state.checkedCount, 16777216.0f);
}

// The jump must leave the same counters and report the same lines as the same
// number of single steps, from any state the steps go through.
TEST(ProgressAdvanceTest, EqualsThatManySingleSteps) {
  // The starting states sit just before, on and just after the counts where the schedule changes
  // (10, 90, 100, 900, 1000), and then around the last line at 16777000 and the point where the
  // count sticks.
  std::vector<ProgressState> starts;
  for (const std::uint64_t k :
       {0, 1, 5, 9, 10, 11, 85, 89, 90, 91, 99, 100, 101, 899, 900, 901, 999, 1000, 1001, 4321}) {
    ProgressState state;
    linesOfSteps(state, k);
    starts.push_back(state);
  }
  for (const Single late : {16775999.0f, 16776000.0f, 16776999.0f, 16777000.0f, 16777215.0f, 16777216.0f})
    starts.push_back(lateState(late));
  // Zero must change nothing, and the long jumps cross several changes of schedule at once: 12345
  // from a fresh state passes 9 + 9 + 12 = 30 lines.
  const std::uint64_t jumps[] = {0, 1, 2, 8, 9, 10, 11, 89, 90, 100, 899, 900, 1000, 1001, 2999, 12345};
  for (const ProgressState& start : starts) {
    for (const std::uint64_t n : jumps) {
      SCOPED_TRACE(::testing::Message()
                   << "count " << start.checkedCount << " step " << start.reportStep << " jump " << n);
      // Two copies of one start: single steps on the first give the reference, the jump on the
      // second must match it.
      ProgressState stepped = start;
      const std::vector<Single> expected = linesOfSteps(stepped, n);
      ProgressState jumped = start;
      Counts counts;
      progressAdvance(jumped, n, counts);
      EXPECT_EQ(counts.lines, expected);
      EXPECT_TRUE(sameBits(jumped.checkedCount, stepped.checkedCount));
      EXPECT_TRUE(sameBits(jumped.reportStep, stepped.reportStep));
      EXPECT_TRUE(sameBits(jumped.stepIncrement, stepped.stepIncrement));
    }
  }
}

TEST(ProgressAdvanceTest, HugeJumpReportsEveryLineUpToSaturation) {
  ProgressState state;
  Counts counts;
  progressAdvance(state, std::uint64_t{1} << 40, counts);
  // 10 to 90 and 100 to 900 give nine lines each, and 1000 to 16777000 gives 16777. The size is
  // asserted first because back() on an empty vector is undefined.
  ASSERT_EQ(counts.lines.size(), 9u + 9u + 16777u);
  EXPECT_EQ(counts.lines.back(), 16777000.0f);
  EXPECT_EQ(state.checkedCount, 16777216.0f);
}

}  // namespace
}  // namespace veskar
