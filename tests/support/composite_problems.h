// SPDX-License-Identifier: MIT
// Problems where A and C both round to whole numbers other than 0, mostly
// with many divisors, every sign, and B chosen where the search's windows
// decide: the first middle term of a combination near a progress line's
// count or near the end of the search (a late accept), its neighbouring
// singles, values near +-2 sqrt(|A C|), and 0, +-1, 0.5, 3 and 1E+09.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "factoring/search.h"

namespace veskar::test {

// One combination that reaches the middle-term test, in loop order.
struct TestedCombination {
  std::uint64_t number;  // counted from 1, as the progress report counts
  Single middleTerm;
};

// Every combination of the problem's passing pairs that reproduces A and C.
// A and C must round inside the 32-bit range.
std::vector<TestedCombination> testedCombinations(Single A, Single C, std::uint32_t passes);

class CompositeProblems {
 public:
  // `maxCost` limits the work of the literal loops, in loop passes.
  CompositeProblems(std::uint64_t seed, double maxCost) : rng_(seed), maxCost_(maxCost) {}

  // Trace off; the progress flag raised or not.
  SearchProblem next();

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::uint32_t upTo(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(1, n)(rng_); }
  Single sign() { return chance(0.5) ? 1.0f : -1.0f; }
  Single coefficient();
  Single chooseB(const SearchProblem& p, std::uint32_t passes);

  std::mt19937_64 rng_;
  double maxCost_;
};

}  // namespace veskar::test
