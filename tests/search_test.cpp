// SPDX-License-Identifier: MIT
#include "factoring/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "factoring/bound.h"
#include "factoring/error_sites.h"
#include "support/literal_search.h"
#include "support/raised_error.h"
#include "support/search_log.h"
#include "support/worked_problems.h"

namespace veskar {
namespace {

using test::literalFactorSearch;
using test::SearchEvent;
using test::SearchLog;

using SearchFunction = SearchState (*)(const SearchProblem&, SearchEvents&);

// Runs the same factoring problems through factorSearch and through literalFactorSearch and holds
// both to the same written expectations. problemOf builds a problem, a fresh SearchLog receives
// the rejections and progress lines in order, and the returned state carries the outcome, the
// accepted candidate and the count of combinations. The fixture sets the arithmetic environment
// first, because the expected values are exact single-precision results compared without a
// tolerance. candidatePasses is checked on its own, without an engine.
struct Engine {
  const char* name;
  SearchFunction run;
};
const Engine kEngines[] = {{"search", &factorSearch}, {"literal loops", &test::literalFactorSearch}};

// The bound is derived from A and C here, so a case cannot carry a bound that contradicts its
// coefficients. The default flag of 0 keeps progress lines out of the log.
SearchProblem problemOf(Single A, Single B, Single C, Single progressFlag = 0.0f) {
  return SearchProblem{A, B, C, boundProduct(A, C), progressFlag};
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override { setArithmeticEnvironment(); }
};

TEST_F(SearchTest, CandidateLoopsRunToTheMagnitudeOfTheBoundAndEndAt16777216) {
  // The sign is dropped and the fraction cut, so -2.5 gives 2 and 0.999 gives 0. The ceiling is
  // 2^24, where adding 1 to a single rounds back to the same value: 25e6 therefore gives 16777216.
  const struct {
    Single bound;
    std::uint32_t passes;
  } cases[] = {{6, 6},
               {-6, 6},
               {2.5f, 2},
               {-2.5f, 2},
               {1, 1},
               {0.999f, 0},
               {0.5f, 0},
               {0, 0},
               {-0.0f, 0},
               {8388607.5f, 8388607},
               {16777215, 16777215},
               {16777216, 16777216},
               {25e6f, 16777216},
               {-1e20f, 16777216}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    EXPECT_EQ(candidatePasses(c.bound), c.passes);
  }
}

TEST_F(SearchTest, WorkedOutcomes) {
  using F = test::Factors;
  for (const Engine& engine : kEngines) {
    for (const test::WorkedProblem& row : test::kWorkedProblems) {
      SCOPED_TRACE(::testing::Message() << engine.name << ": " << row.A << ", " << row.B << ", " << row.C);
      SearchLog log;
      const SearchState state = engine.run(problemOf(row.A, row.B, row.C), log);
      EXPECT_EQ(state.found, row.found.has_value());
      // Both sides are tested so that a wrong outcome, already reported above, does not go on to
      // dereference an empty optional.
      if (row.found && state.found) {
        const Candidate& k = state.candidate;
        EXPECT_EQ((F{k.P1, k.P2, k.Q1, k.Q2}), *row.found);
        EXPECT_EQ(k.productA, row.A);
        EXPECT_EQ(k.middleTerm, row.B);
        EXPECT_EQ(k.productC, row.C);
      }
      EXPECT_EQ(state.combinationsTried, row.tried);
      EXPECT_EQ(log.rejections, row.rejected);
      EXPECT_EQ(log.progressLines, 0u);
    }
  }
}

TEST_F(SearchTest, RejectedCandidatesOfOneFiveSixComeInSignOrder) {
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    SearchLog log;
    // A is P1 * Q1 and C is P2 * Q2. The four rejections belong to the pair 1 * 1, 1 * 6; the next
    // pair, 1 * 1 and 2 * 3, gives 1 * 3 + 2 * 1 = 5 and is accepted at once.
    engine.run(problemOf(1, 5, 6), log);
    // ++++, ++--, --++, ----: middle terms 7, -7, -7, 7.
    const std::vector<std::array<Single, 5>> expected = {
        {1, 1, 1, 6, 7}, {1, 1, -1, -6, -7}, {-1, -1, 1, 6, -7}, {-1, -1, -1, -6, 7}};
    // Has to stop the test on a mismatch, since the loop below indexes the log by the expected
    // size.
    ASSERT_EQ(log.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Candidate& k = log.events[i].candidate;
      // The order here is the pair of A and then the pair of C, unlike test::Factors above, which
      // takes P1, P2, Q1, Q2.
      EXPECT_EQ((std::array<Single, 5>{k.P1, k.Q1, k.P2, k.Q2, k.middleTerm}), expected[i]) << i;
    }
  }
}

TEST_F(SearchTest, APartnerThatDoesNotReproduceANeverReachesTheMiddleTerm) {
  // 6.4 rounds to 6, so 1, 2, 3 and 6 divide it; 6.4 / 3 and 6.4 / 6 times
  // their divisor store as 6.4000006, not 6.4.
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    SearchLog log;
    const SearchState state = engine.run(problemOf(6.4f, 100, 1), log);
    EXPECT_FALSE(state.found);
    // Four divisors of 6 with the single divisor of 1, 16 sign patterns to a pair: combinations
    // count even when their products fail.
    EXPECT_EQ(state.combinationsTried, 4u * 16u);
    std::vector<Single> factors;
    for (const SearchEvent& e : log.events) factors.push_back(std::fabs(e.candidate.P1));
    EXPECT_EQ(factors, (std::vector<Single>{1, 1, 1, 1, 2, 2, 2, 2}));
  }
}

TEST_F(SearchTest, ProgressCountsEveryCombinationTriedWhenRaised) {
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    SearchLog log;
    const SearchState state = engine.run(problemOf(6, 13, 6, 1.0f), log);
    // Six full pairs of 16 and the first combination of the seventh: 2 * 3 with 3 * 2 gives 2 * 2
    // + 3 * 3 = 13. The nine lines are those for 10 to 90.
    EXPECT_EQ(state.progress.checkedCount, 97.0f);
    EXPECT_EQ(log.progressLines, 9u);
    // The line for 10 falls between the second and the third rejection.
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].kind, SearchEvent::Kind::rejected);
    EXPECT_EQ(log.events[1].kind, SearchEvent::Kind::rejected);
    EXPECT_EQ(log.events[2].kind, SearchEvent::Kind::progressLine);
    EXPECT_EQ(log.events[2].count, 10.0f);
  }
}

TEST_F(SearchTest, ProgressLinesStopAtTheAcceptedCombination) {
  // Within a pair only ++++, ++--, --++ and ---- reproduce A and C, and the
  // last two repeat the middle terms of the first two: an answer comes at the
  // 1st or 4th combination of its pair.
  const struct {
    Single A, B, C;
    std::uint64_t tried;
    std::uint64_t lines;
  } cases[] = {{1, -7, 6, 4, 0}, {1, 5, 6, 17, 1}, {6, 13, 6, 97, 9}};
  for (const Engine& engine : kEngines) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << engine.name << ": " << c.A << ", " << c.B << ", " << c.C);
      SearchLog log;
      const SearchState state = engine.run(problemOf(c.A, c.B, c.C, 1.0f), log);
      EXPECT_TRUE(state.found);
      EXPECT_EQ(state.combinationsTried, c.tried);
      EXPECT_EQ(state.progress.checkedCount, static_cast<Single>(c.tried));
      EXPECT_EQ(log.progressLines, c.lines);
    }
  }
}

TEST_F(SearchTest, OverflowWhereTheRoundedCoefficientLeavesThe32BitRange) {
  const struct {
    Single A, B, C;
    std::optional<ErrorSite> site;
  } cases[] = {
      {3e9f, 1, 1, site::searchRoundA},
      {-3e9f, 1, 1, site::searchRoundA},  // negative bound: the loops still run
      {1, 1, 3e9f, site::searchRoundC},
      {2147483648.0f, 1, 1e-9f, site::searchRoundA},
      {-2147483648.0f, 1, 1e-9f, std::nullopt},  // rounds to -2^31 exactly
      {3e9f, 1, 1e-10f, std::nullopt},           // bound below 1: no pass
  };
  for (const Engine& engine : kEngines) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << engine.name << ": " << c.A << ", " << c.C);
      SearchLog log;
      const auto error = test::raisedError([&] { engine.run(problemOf(c.A, c.B, c.C, 1.0f), log); });
      // Also guards the dereference of c.site below, which is valid once both optionals are known
      // to agree.
      ASSERT_EQ(error.has_value(), c.site.has_value());
      if (error) {
        EXPECT_EQ(error->number, ErrorNumber::overflow);
        EXPECT_EQ(error->site, *c.site);
        // Progress is switched on, so an empty log shows that the overflow comes before any
        // rejection or progress line.
        EXPECT_TRUE(log.events.empty());
      }
    }
  }
}

}  // namespace
}  // namespace veskar
