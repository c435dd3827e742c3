// SPDX-License-Identifier: MIT
// The windowed search against the literal loops on a larger sample than the
// everyday suite's: problems where A or C rounds to 0 with bounds up to 2^24
// (the largest with few divisors, so that the loops stay affordable), the
// worst cases of the plain loops that the loops can still finish, and
// composite coefficients on both sides. Where the loops would take hours (A
// and C near 2^31 with over a thousand divisors each), the windows are
// compared with the enumeration of every pair that the trace uses, itself
// compared with the loops by the everyday suite. Every progress line, the
// outcome, the accepted candidate and the count of combinations must agree.
// About a minute and a half on one core.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "factoring/bound.h"
#include "factoring/divisors.h"
#include "factoring/search.h"
#include "support/composite_problems.h"
#include "support/literal_search.h"
#include "support/search_log.h"
#include "support/zero_rounded.h"

namespace veskar {
namespace {

class Lines final : public SearchEvents {
 public:
  void progressLine(Single c) override { counts.push_back(c); }
  void rejected(const Candidate&) override {}
  std::vector<Single> counts;
};

// The trace's way: every passing pair, every rejected candidate reported.
SearchState everyPair(const SearchProblem& p, SearchEvents& events) {
  SearchProblem traced = p;
  traced.tracing = true;
  return factorSearch(traced, events);
}

bool agree(const SearchProblem& p,
           SearchState (*reference)(const SearchProblem&, SearchEvents&) = &test::literalFactorSearch) {
  Lines realLines;
  Lines literalLines;
  const auto begin = std::chrono::steady_clock::now();
  const SearchState real = factorSearch(p, realLines);
  const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // The windows answer at once; a slow search means they were not narrow.
  if (realSeconds > 0.05) std::printf("slow: %.9g, %.9g, %.9g took %.3f s\n", p.A, p.B, p.C, realSeconds);
  const SearchState literal = reference(p, literalLines);
  const bool same = real.found == literal.found &&
                    (!real.found || test::sameCandidate(real.candidate, literal.candidate)) &&
                    real.combinationsTried == literal.combinationsTried &&
                    realLines.counts == literalLines.counts;
  if (!same) {
    std::printf("differs: %.9g, %.9g, %.9g progress %g: %s after %llu against %s after %llu\n", p.A, p.B, p.C,
                p.progressFlag, real.found ? test::describe(real.candidate).c_str() : "exhausted",
                static_cast<unsigned long long>(real.combinationsTried),
                literal.found ? test::describe(literal.candidate).c_str() : "exhausted",
                static_cast<unsigned long long>(literal.combinationsTried));
  }
  return same;
}

SearchProblem problemOf(Single A, Single B, Single C) {
  SearchProblem p{A, B, C, boundProduct(A, C), 1.0f};
  p.tracing = false;
  return p;
}

}  // namespace
}  // namespace veskar

int main() {
  using namespace veskar;
  setArithmeticEnvironment();
  const auto start = std::chrono::steady_clock::now();
  int failures = 0;
  int checked = 0;
  auto check = [&](const SearchProblem& p) {
    ++checked;
    if (!agree(p)) ++failures;
  };
  auto stage = [&](const char* name) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s (%.0f s)\n", name, seconds);
    std::fflush(stdout);
  };
  // A worst case of the plain loops: 230 rows of 288288 pairs.
  check(problemOf(720720, 1, 0.4f));
  stage("720720, 1, 0.4");
  // Bounds near 2^24 with two lines of pairs: 2 x 16777213 has the divisors
  // 1, 2, 16777213 and its double. B is a real middle term of the second
  // line, its neighbour, and the neighbour of 2 sqrt(|A C|). (Where A rounds
  // to 0 the loops' inner loop runs through the bound for every F1, which
  // keeps such bounds out of their reach.)
  constexpr Single kTwoPrimes = 2.0f * 16777213;
  for (const Single C : {0.49f, -0.25f}) {
    const auto m = test::middleTermOfPair(kTwoPrimes, C, 2, 5000000);
    const Single edge = static_cast<Single>(2 * std::sqrt(std::fabs(static_cast<double>(kTwoPrimes) * C)));
    check(problemOf(kTwoPrimes, m.value_or(1.0f), C));
    check(problemOf(kTwoPrimes, std::nextafter(m.value_or(1.0f), INFINITY), C));
    if (C > 0) check(problemOf(kTwoPrimes, std::nextafter(edge, INFINITY), C));
  }
  stage("bounds near 2^24");
  // Many smaller ones.
  test::ZeroRoundedProblems many(12, 1e6, 1 << 20);
  for (int i = 0; i < 6000; ++i) check(many.next());
  stage("zero-rounded sample");
  // Composite coefficients on both sides, with larger bounds than the
  // everyday suite's.
  test::CompositeProblems composite(13, 3e7);
  for (int i = 0; i < 1500; ++i) check(composite.next());
  stage("composite sample");
  // Highly composite A and C near 2^31, every sign, against every pair: B
  // that no pair gives, and real middle terms of early, middle and late
  // pairs, with their neighbouring singles.
  const Single kNear31[] = {1470268800, 1643241600, 1989187200, 2147483520};
  auto bothWays = [&](const SearchProblem& p) {
    ++checked;
    if (!agree(p, &everyPair)) ++failures;
  };
  for (const Single a : kNear31) {
    for (const Single c : kNear31) {
      for (const Single sign : {1.0f, -1.0f}) {
        const Single A = a;
        const Single C = sign * c;
        const std::uint32_t passes = candidatePasses(boundProduct(A, C));
        const PassingCandidates rows(static_cast<std::int32_t>(A), passes);
        const PassingCandidates columns(static_cast<std::int32_t>(C), passes);
        std::vector<Single> bs = {0.0f, 1.0f, -1.0f, 3.0f, 0.5f, 1e9f};
        for (const std::uint32_t i : {0u, rows.size() / 2, rows.size() - 1}) {
          for (const std::uint32_t j : {0u, columns.size() - 1}) {
            if (const auto m = test::middleTermOfPair(A, C, rows[i], columns[j])) {
              bs.push_back(*m);
              bs.push_back(std::nextafter(*m, INFINITY));
            }
          }
        }
        for (const Single B : bs) bothWays(problemOf(A, B, C));
      }
    }
  }
  stage("near 2^31 against every pair");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d problems, %d differ, %.0f s\n", checked, failures, seconds);
  return failures == 0 ? 0 : 1;
}
