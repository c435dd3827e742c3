// SPDX-License-Identifier: MIT
// The real search against the literal loops: the same events in the same
// order, the same outcome, the same count of combinations, the same overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "factoring/bound.h"
#include "factoring/divisors.h"
#include "factoring/error_sites.h"
#include "factoring/report.h"
#include "factoring/search.h"
#include "factoring/windows.h"
#include "support/composite_problems.h"
#include "support/literal_search.h"
#include "support/raised_error.h"
#include "support/search_log.h"
#include "support/worked_problems.h"
#include "support/zero_rounded.h"
#include "twins/memory_host.h"

namespace veskar {
namespace {

using test::describe;
using test::literalFactorSearch;
using test::MemoryHost;
using test::RecordingPrinter;
using test::sameBits;
using test::sameCandidate;
using test::SearchLog;
using test::TeeEvents;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kGeneratedProblems = 10000;
constexpr bool kSanitized = true;
constexpr bool kSmallSample = true;
#elif defined(VESKAR_EMULATED)
// Under an emulator, where the software Extended runs tens of times slower.
constexpr int kGeneratedProblems = 10000;
constexpr bool kSanitized = false;
constexpr bool kSmallSample = true;
#else
constexpr int kGeneratedProblems = 100000;
constexpr bool kSanitized = false;
constexpr bool kSmallSample = false;
#endif

struct Case {
  SearchProblem problem;
  Single printoutFlag = 0.0f;
};

// Everything one run of a problem shows: its events, its end, its output.
struct ProblemRun {
  SearchLog log;
  SearchState state;
  std::optional<RunTimeError> error;
  std::string screen;
  std::string paper;
  std::vector<ErrorSite> echoSites;
};

// Passes on the progress lines only: with the trace off the search reports
// no rejected candidate, and only the lines and the outcome are compared.
class ProgressOnly final : public SearchEvents {
 public:
  explicit ProgressOnly(SearchEvents& next) : next_(next) {}
  void progressLine(Single c) override { next_.progressLine(c); }
  void rejected(const Candidate&) override {}

 private:
  SearchEvents& next_;
};

// With `printed`, the events also go through the report, and the answer or
// the prime line follows, as in the dialogue.
ProblemRun runWith(SearchState (*search)(const SearchProblem&, SearchEvents&), const Case& c,
                   std::size_t kept, bool printed) {
  ProblemRun run{SearchLog(kept), {}, {}, {}, {}, {}};
  MemoryHost host;
  RecordingPrinter printer;
  Console console(host, printer);
  SearchReport report(console, c.printoutFlag);
  ProgressOnly lines(run.log);
  SearchEvents& logged = c.problem.tracing ? static_cast<SearchEvents&>(run.log) : lines;
  TeeEvents tee(logged, report);
  SearchEvents& events = printed ? static_cast<SearchEvents&>(tee) : logged;
  const SearchProblem& p = c.problem;
  run.error = test::raisedError([&] {
    run.state = search(p, events);
    if (!printed) return;
    if (run.state.found) {
      report.answer(run.state.candidate);
    } else {
      report.prime(p.A, p.B, p.C);
    }
  });
  run.screen = host.out;
  run.paper = printer.paper.bytes;
  run.echoSites = printer.sites;
  return run;
}

std::string nameOf(const Case& c) {
  const SearchProblem& p = c.problem;
  return ::testing::PrintToString(p.A) + ", " + ::testing::PrintToString(p.B) + ", " +
         ::testing::PrintToString(p.C) + " bound " + ::testing::PrintToString(p.factorBound) + " progress " +
         ::testing::PrintToString(p.progressFlag) + " printout " + ::testing::PrintToString(c.printoutFlag) +
         (p.tracing ? " traced" : "");
}

// What a set of problems covered.
struct Tally {
  int found = 0, exhausted = 0, overflows = 0, withLines = 0, withTraces = 0;
  void add(const ProblemRun& run) {
    ++(run.error ? overflows : run.state.found ? found : exhausted);
    withLines += run.log.progressLines > 0 ? 1 : 0;
    withTraces += run.log.rejections > 0 ? 1 : 0;
  }
};

// True when both runs agree in every respect; otherwise adds one failure
// naming the first difference.
bool agree(const Case& c, std::size_t kept = SIZE_MAX, bool printed = true, Tally* tally = nullptr) {
  const ProblemRun real = runWith(&factorSearch, c, kept, printed);
  if (tally != nullptr) tally->add(real);
  const ProblemRun literal = runWith(&literalFactorSearch, c, kept, printed);
  std::string difference;
  if (real.error.has_value() != literal.error.has_value() ||
      (real.error &&
       (real.error->number != literal.error->number || real.error->site != literal.error->site))) {
    difference = "overflow differs";
  } else if (real.log.progressLines != literal.log.progressLines ||
             real.log.rejections != literal.log.rejections || real.log.digest != literal.log.digest ||
             real.log.events != literal.log.events) {
    difference = "events differ: " + std::to_string(real.log.progressLines) + "/" +
                 std::to_string(real.log.rejections) + " lines/rejections against " +
                 std::to_string(literal.log.progressLines) + "/" + std::to_string(literal.log.rejections);
    for (std::size_t i = 0; i < std::min(real.log.events.size(), literal.log.events.size()); ++i) {
      if (!(real.log.events[i] == literal.log.events[i])) {
        difference += "; first at event " + std::to_string(i) + ": " + describe(real.log.events[i]) +
                      " against " + describe(literal.log.events[i]);
        break;
      }
    }
  } else if (real.error) {
    // Nothing after an overflow is compared: the run ends there.
  } else if (real.state.found != literal.state.found ||
             (real.state.found && !sameCandidate(real.state.candidate, literal.state.candidate))) {
    difference =
        "outcome differs: " + std::string(real.state.found ? describe(real.state.candidate) : "exhausted") +
        " against " + (literal.state.found ? describe(literal.state.candidate) : "exhausted");
  } else if (real.state.combinationsTried != literal.state.combinationsTried) {
    difference = "combinations tried " + std::to_string(real.state.combinationsTried) + " against " +
                 std::to_string(literal.state.combinationsTried);
  } else if (!sameBits(real.state.progress.checkedCount, literal.state.progress.checkedCount) ||
             !sameBits(real.state.progress.reportStep, literal.state.progress.reportStep) ||
             !sameBits(real.state.progress.stepIncrement, literal.state.progress.stepIncrement)) {
    difference = "progress counters differ";
  }
  if (difference.empty() &&
      (real.screen != literal.screen || real.paper != literal.paper || real.echoSites != literal.echoSites)) {
    difference = "printed output differs";
  }
  if (difference.empty()) return true;
  ADD_FAILURE() << nameOf(c) << ": " << difference;
  return false;
}

Case caseOf(Single A, Single B, Single C, Single progressFlag, Single printoutFlag) {
  const bool tracing = compare(printoutFlag, 1.0f) >= 0;
  return Case{SearchProblem{A, B, C, boundProduct(A, C), progressFlag, tracing}, printoutFlag};
}

// Problems of every kind the search meets, kept cheap for the literal loops.
class ProblemGenerator {
 public:
  Case next() {
    for (;;) {
      Case c;
      SearchProblem& p = c.problem;
      coefficients(p);
      const auto bound = test::raisedError([&] { p.factorBound = boundProduct(p.A, p.C); });
      if (bound) continue;
      const bool raisedBefore = chance(0.5);
      const auto figure = test::raisedError([&] {
        p.progressFlag = raisedBefore || switchesProgressOn(maximumProducts(p.factorBound)) ? 1.0f : 0.0f;
      });
      if (figure) continue;
      if (literalCost(p) > 12000) continue;
      static constexpr Single kFlags[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
      c.printoutFlag = kFlags[integer(0, 4)];
      // Mostly as the dialogue sets it; sometimes traced whatever the flag,
      // so that every rejection of the untraced problems is compared too.
      p.tracing = compare(c.printoutFlag, 1.0f) >= 0 || chance(0.3);
      return c;
    }
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  Single nonZero(int low, int high) {
    int v = 0;
    while (v == 0) v = integer(low, high);
    return static_cast<Single>(v);
  }
  Single fraction() {
    static constexpr int kDenominators[] = {2, 3, 4, 5, 8, 10, 16};
    const int den = kDenominators[integer(0, 6)];
    return static_cast<Single>(integer(-60, 60)) / static_cast<Single>(den);
  }
  Single logUniform(double low, double high) {
    return static_cast<Single>(
        std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(rng_)));
  }

  // A, B and C of one of several kinds.
  void coefficients(SearchProblem& p) {
    switch (integer(0, 8)) {
      case 0: {  // whole numbers that factor, B sometimes one off
        const Single p1 = nonZero(-9, 9), q1 = nonZero(-9, 9), p2 = nonZero(-12, 12), q2 = nonZero(-12, 12);
        p.A = p1 * q1;
        p.C = p2 * q2;
        p.B = p1 * q2 + p2 * q1 + (chance(0.25) ? static_cast<Single>(integer(-1, 1)) : 0.0f);
        return;
      }
      case 1:  // whole numbers at random
        p.A = static_cast<Single>(integer(-40, 40));
        p.B = static_cast<Single>(integer(-80, 80));
        p.C = static_cast<Single>(integer(-40, 40));
        return;
      case 2: {  // fractions, half of them built from fractional partners
        if (chance(0.5)) {
          p.A = fraction();
          p.B = fraction();
          p.C = fraction();
        } else {
          const Single p1 = nonZero(1, 6), p2 = nonZero(-6, 6), q1 = fraction(), q2 = fraction();
          p.A = p1 * q1;
          p.C = p2 * q2;
          p.B = q1 * p2 + p1 * q2;
        }
        return;
      }
      case 3: {  // zeros, negative zero included
        p.A = static_cast<Single>(integer(-20, 20));
        p.B = static_cast<Single>(integer(-40, 40));
        p.C = static_cast<Single>(integer(-20, 20));
        const Single zero = chance(0.3) ? -0.0f : 0.0f;
        switch (integer(0, 3)) {
          case 0:
            p.A = zero;
            break;
          case 1:
            p.B = zero;
            break;
          case 2:
            p.C = zero;
            break;
          default:
            p.B = zero;
            p.C = zero;
            break;
        }
        return;
      }
      case 4: {  // a large A, up to beyond the 32-bit range, with a small bound
        static constexpr Single kMany[] = {720720,     5040,           65536, 1048576,
                                           2147483520, -2147483648.0f, 1e6f,  999983};
        p.A = chance(0.4) ? kMany[integer(0, 7)] : (chance(0.5) ? 1.0f : -1.0f) * logUniform(1e3, 6e9);
        if (chance(0.5)) p.A = std::nearbyint(p.A);
        p.C = logUniform(0.5, 300.0) / p.A * (chance(0.5) ? 1.0f : -1.0f);
        p.B = chance(0.5) ? fraction() : p.C + p.A;
        return;
      }
      case 5: {  // a large C and an A that rounds to 0: every F1 passes
        p.C = (chance(0.5) ? 1.0f : -1.0f) * logUniform(2, 6e9);
        if (chance(0.7)) p.C = std::nearbyint(p.C);
        p.A = logUniform(1.0, 100.0) / p.C;
        p.B = chance(0.5) ? fraction() : p.A + p.C;
        return;
      }
      case 6: {  // halves, which round to even
        auto half = [&] { return static_cast<Single>(integer(-6, 6)) + (chance(0.6) ? 0.5f : 0.0f); };
        p.A = half();
        p.B = half() + half();
        p.C = half();
        return;
      }
      case 7: {  // many divisors
        static constexpr Single kComposite[] = {12, 24, 36, 48, 60, 72, 96, 120};
        p.A = kComposite[integer(0, 7)] * (chance(0.5) ? 1.0f : -1.0f);
        p.C = kComposite[integer(0, 4)] * (chance(0.5) ? 1.0f : -1.0f);
        p.B = static_cast<Single>(integer(-150, 150));
        return;
      }
      default: {  // decimal fractions as typed, such as 10, 5.6, 0.3
        p.A = static_cast<Single>(integer(-99, 99)) / 10.0f;
        p.C = static_cast<Single>(integer(-99, 99)) / 10.0f;
        p.B = static_cast<Single>(integer(-300, 300)) / 10.0f;
        return;
      }
    }
  }

  // About the number of loop passes the literal loops make for p.
  static double literalCost(const SearchProblem& p) {
    const std::uint32_t passes = candidatePasses(p.factorBound);
    if (passes == 0) return 0;
    if (!(std::fabs(p.A) < 2147483520.0f) || !(std::fabs(p.C) < 2147483520.0f)) return passes;
    const PassingCandidates f1(static_cast<std::int32_t>(std::nearbyint(p.A)), passes);
    const PassingCandidates f2(static_cast<std::int32_t>(std::nearbyint(p.C)), passes);
    return passes + static_cast<double>(f1.size()) * passes + 16.0 * f1.size() * f2.size();
  }

  std::mt19937_64 rng_{20240611};
};

class SearchDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override { setArithmeticEnvironment(); }
};

TEST_F(SearchDifferentialTest, GeneratedProblems) {
  ProblemGenerator generator;
  Tally tally;
  int failures = 0;
  for (int i = 0; i < kGeneratedProblems && failures < 10; ++i) {
    // The printed form follows from the events; a sample of it is compared too.
    if (!agree(generator.next(), SIZE_MAX, i % 32 == 0, &tally)) ++failures;
  }
  // The mix must reach every kind of end and event.
  EXPECT_GT(tally.found, kGeneratedProblems / 10);
  EXPECT_GT(tally.exhausted, kGeneratedProblems / 10);
  EXPECT_GT(tally.overflows, kGeneratedProblems / 1000);
  EXPECT_GT(tally.withLines, kGeneratedProblems / 10);
  EXPECT_GT(tally.withTraces, kGeneratedProblems / 4);
}

TEST_F(SearchDifferentialTest, WorkedExamples) {
  std::vector<std::array<Single, 3>> problems;
  for (const test::WorkedProblem& w : test::kWorkedProblems) problems.push_back({w.A, w.B, w.C});
  problems.insert(problems.end(), {// more answers and primes
                                   {6.4f, 1, 1},
                                   {1, 10000001, 10000000},
                                   {1, -5, 7},
                                   {3E+09f, 1, 1},
                                   // search bounds
                                   {1, 1, 6},
                                   {2, 1, -3},
                                   {1, 10, 25},
                                   {1, 1, 26},
                                   {1, 1, 1000},
                                   {0.5f, 1, 1},
                                   {0, 1, 7},
                                   {3, 1, -26},
                                   {0.5f, 1, 3}});
  for (const auto& [A, B, C] : problems) {
    for (const Single progress : {0.0f, 1.0f}) {
      for (const Single printout : {0.0f, 1.0f, 2.0f}) agree(caseOf(A, B, C, progress, printout));
    }
  }
}

TEST_F(SearchDifferentialTest, CountSaturatesAt16777216) {
  if (kSanitized) GTEST_SKIP() << "millions of literal combinations";
  // 720720 has 160 divisors up to the bound 7207.2, and 0.01 rounds to 0, so
  // every F2 passes: over a million pairs.
  const Case c = caseOf(720720, 0.123f, 0.01f, 1.0f, 0.0f);
  const ProblemRun real = runWith(&factorSearch, c, 0, false);
  ASSERT_FALSE(real.state.found);
  ASSERT_EQ(real.state.progress.checkedCount, 16777216.0f);
  EXPECT_GT(real.state.combinationsTried, 16777216u);
  EXPECT_EQ(real.log.progressLines, 9u + 9u + 16777u);
  agree(c, 1000, false);
}

TEST_F(SearchDifferentialTest, LoopsEndAfterThePassWith16777216) {
  if (kSanitized) GTEST_SKIP() << "two loops of 16777216 passes";
  // 2^24 has 25 divisors, all within the bound.
  const Case c = caseOf(1, 1, 16777216.0f, 1.0f, 1.0f);
  const ProblemRun real = runWith(&factorSearch, c, SIZE_MAX, false);
  EXPECT_EQ(real.state.combinationsTried, 25u * 16u);
  agree(c);
}

// Where A or C rounds to 0 and the trace is off, the search tries only the
// pairs in its windows; its progress lines, outcome and count must still be
// those of the loops, with B decided near a window's edge.
TEST_F(SearchDifferentialTest, ZeroRoundedCoefficients) {
  test::ZeroRoundedProblems problems(20261224, kSmallSample ? 1e4 : 1e5, 1 << 16);
  int found = 0;
  const int count = kSmallSample ? 60 : 400;
  for (int i = 0; i < count; ++i) {
    const SearchProblem p = problems.next();
    // Printout flag 0 or 0.5 (no trace); every tenth also printed in full.
    if (!agree(Case{p, i % 2 == 0 ? 0.0f : 0.5f}, SIZE_MAX, i % 10 == 0)) break;
    const ProblemRun run = runWith(&factorSearch, Case{p, 0.0f}, 0, false);
    found += run.state.found ? 1 : 0;
  }
  // Both outcomes must be common, or the windows are not being tested.
  EXPECT_GT(found, count / 5);
  EXPECT_LT(found, count * 4 / 5);
}

// Where A and C both round to whole numbers other than 0 and the trace is
// off, each row tries only the divisors of C inside its windows; accepts
// early, late and next to a progress line's count, and B that no pair gives,
// must come out as the loops give them.
TEST_F(SearchDifferentialTest, CompositeCoefficients) {
  test::CompositeProblems problems(20261225, kSmallSample ? 5e5 : 3e6);
  const int count = kSmallSample ? 80 : 600;
  int found = 0, late = 0, atLines = 0, withLines = 0, negative = 0;
  for (int i = 0; i < count; ++i) {
    const SearchProblem p = problems.next();
    if (!agree(Case{p, i % 2 == 0 ? 0.0f : 0.5f}, SIZE_MAX, i % 10 == 0)) break;
    const ProblemRun run = runWith(&factorSearch, Case{p, 0.0f}, 0, false);
    const std::uint32_t passes = candidatePasses(p.factorBound);
    const PassingCandidates factorsA(roundToInt32(p.A, site::searchRoundA), passes);
    const PassingCandidates factorsC(roundToInt32(p.C, site::searchRoundC), passes);
    const std::uint64_t all = 16ull * factorsA.size() * factorsC.size();
    const std::uint64_t tried = run.state.combinationsTried;
    found += run.state.found ? 1 : 0;
    // Past 40 % of the combinations: a middle term of whole numbers comes
    // again at the pair of partners (A/F1, C/F2), so none comes first much
    // past the middle.
    late += run.state.found && tried * 5 > all * 2 && all > 64 ? 1 : 0;
    withLines += run.log.progressLines > 0 ? 1 : 0;
    negative += p.A < 0 || p.C < 0 ? 1 : 0;
    // An accept within a few combinations of a line's count (10, ..., 90,
    // 100, ..., 900, 1000, 2000, ...).
    const std::uint64_t step = tried < 100 ? 10 : tried < 1000 ? 100 : 1000;
    const std::uint64_t off = std::min(tried % step, step - tried % step);
    atLines += run.state.found && p.progressFlag != 0.0f && off <= 3 ? 1 : 0;
  }
  EXPECT_GT(found, count / 4);
  EXPECT_LT(found, count * 9 / 10);
  EXPECT_GT(late, count / 20);
  EXPECT_GE(atLines, count / 20);
  EXPECT_GT(withLines, count / 4);
  EXPECT_GT(negative, count / 2);
}

// Both coefficients with each sign, B every middle term that comes first at
// some combination and each of their neighbours; and the overflows, which
// come before the first row whatever the search's way.
TEST_F(SearchDifferentialTest, CompositeSignsAndOverflows) {
  for (const Single A : {12.0f, -12.0f}) {
    for (const Single C : {18.0f, -18.0f}) {
      std::vector<Single> terms;
      for (const test::TestedCombination& t : test::testedCombinations(A, C, candidatePasses(A * C))) {
        if (std::find(terms.begin(), terms.end(), t.middleTerm) == terms.end()) terms.push_back(t.middleTerm);
      }
      ASSERT_GT(terms.size(), 8u);
      for (const Single m : terms) {
        for (const Single B : {m, std::nextafter(m, INFINITY), std::nextafter(m, -INFINITY)}) {
          agree(caseOf(A, B, C, 1.0f, 0.0f));
        }
      }
    }
  }
  const struct {
    Single A, B, C;
  } overflows[] = {{3e9f, 1, 1},          {1, 1, 3e9f},    {-3e9f, 1, -5},  {7, 1, -3e9f},
                   {2147483648.0f, 1, 2}, {0.3f, 1, 3e9f}, {3e9f, 1, 0.3f}, {2147483648.0f, 1, 0.5f}};
  for (const auto& o : overflows) {
    const Case c = caseOf(o.A, o.B, o.C, 1.0f, 0.0f);
    const ProblemRun run = runWith(&factorSearch, c, 0, false);
    ASSERT_TRUE(run.error.has_value()) << o.A << ", " << o.C;
    agree(c);
  }
  if (kSanitized) return;
  // The lowest 32-bit value rounds inside the range; its 25 divisors up to
  // 2^24 against 1.
  for (const Single B : {-2147483648.0f, -2147483520.0f, 0.0f}) {
    agree(caseOf(1, B, -2147483648.0f, 1.0f, 0.0f));
  }
}

// The worst cases of the plain loops, answered by the windows at once (the
// exhaustive suite compares them with the loops).
TEST_F(SearchDifferentialTest, ZeroRoundedWorstCases) {
  const struct {
    Single A, B, C;
    bool found;
  } cases[] = {{1470268800, 1, 0.3f, false}, {0.3f, 1, 1470268800, false},
               {735134400, 1, 0.02f, false}, {0.02f, 1, 735134400, false},
               {720720, 1, 0.4f, false},     {1470268800, 1509929984, 0.3f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.A << ", " << c.B << ", " << c.C);
    const Case problem = caseOf(c.A, c.B, c.C, 1.0f, 0.0f);
    const ProblemRun run = runWith(&factorSearch, problem, 0, false);
    EXPECT_EQ(run.state.found, c.found);
    if (!run.state.found) {
      // Every pass of both loops counted: the progress count saturates.
      EXPECT_EQ(run.state.progress.checkedCount, 16777216.0f);
      EXPECT_EQ(run.log.progressLines, 9u + 9u + 16777u);
    }
  }
}

// For whole rows of real problems, every v whose middle term has the
// magnitude of B lies inside the windows computed for that row.
TEST_F(SearchDifferentialTest, WindowsHoldEveryMatchingMiddleTerm) {
  std::mt19937_64 rng(7);
  const struct {
    Single big, small;
  } problems[] = {{720720, 0.3f}, {720720, -0.02f}, {-5040, 0.4f},  {1470268800, 0.3f / 4096},
                  {65536, 0.25f}, {999983, 0.1f},   {12.7f, 0.49f}, {-2147483520.0f, 1e-4f}};
  for (const auto& pr : problems) {
    for (const bool rows : {true, false}) {
      const Single A = rows ? pr.big : pr.small;
      const Single C = rows ? pr.small : pr.big;
      const std::uint32_t passes = std::min<std::uint32_t>(candidatePasses(boundProduct(A, C)), 1 << 17);
      const PassingCandidates lines(static_cast<std::int32_t>(std::nearbyint(pr.big)), passes);
      for (const std::uint32_t line : {0u, lines.size() / 2, lines.size() - 1}) {
        const std::uint32_t fixed = lines[line];
        SCOPED_TRACE(::testing::Message() << A << ", " << C << (rows ? " row " : " column ") << fixed);
        // The whole row's middle terms, v = 1..passes.
        std::vector<Single> terms(passes + 1, NAN);
        for (std::uint32_t v = 1; v <= passes; ++v) {
          const auto m =
              rows ? test::middleTermOfPair(A, C, fixed, v) : test::middleTermOfPair(A, C, v, fixed);
          if (m) terms[v] = *m;
        }
        const Single partner =
            storeSingle(Extended(pr.big) / Extended(static_cast<Single>(fixed)), site::searchCofactorA);
        std::vector<Single> targets = {0.0f, static_cast<Single>(2 * std::sqrt(std::fabs(double(A) * C)))};
        for (int k = 0; k < 40; ++k) {
          const Single m = terms[std::uniform_int_distribution<std::uint32_t>(1, passes)(rng)];
          if (!std::isnan(m)) targets.push_back(k % 3 == 0 ? std::nextafter(m, INFINITY) : m);
        }
        std::uint64_t matches = 0;
        for (const Single B : targets) {
          const Windows windows = middleTermWindows(partner, fixed, pr.small, B, passes);
          std::uint64_t width = 0;
          for (const Window& w : windows) width += w.last - w.first + 1;
          EXPECT_LE(width, passes / 256 + 64) << "B " << B;
          for (std::uint32_t v = 1; v <= passes; ++v) {
            if (std::isnan(terms[v]) || std::fabs(terms[v]) != std::fabs(B)) continue;
            ++matches;
            bool inside = false;
            for (const Window& w : windows) inside = inside || (v >= w.first && v <= w.last);
            EXPECT_TRUE(inside) << "B " << B << " at v " << v;
          }
        }
        EXPECT_GT(matches, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace veskar
