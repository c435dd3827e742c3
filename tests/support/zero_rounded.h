// SPDX-License-Identifier: MIT
// Problems where A or C rounds to 0, so that every integer up to the bound
// passes that coefficient's divisibility test, with B chosen where the
// search's windows decide: real middle terms of candidates that reach the
// middle-term test (in early, middle and last rows), their neighbouring
// singles, values near +-2 sqrt(|A C|), 0, and a few at random.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "factoring/search.h"

namespace veskar::test {

// The middle term of the pair (f1, f2) as the loops form it, when the pair's
// ++++ combination reaches the middle-term test; nothing otherwise.
std::optional<Single> middleTermOfPair(Single A, Single C, std::uint32_t f1, std::uint32_t f2);

class ZeroRoundedProblems {
 public:
  // `maxPairs` limits the work of the literal loops (in visited pairs),
  // `maxBound` the bound itself.
  ZeroRoundedProblems(std::uint64_t seed, double maxPairs, double maxBound)
      : rng_(seed), maxPairs_(maxPairs), maxBound_(maxBound) {}

  // Trace off; the progress flag raised or not.
  SearchProblem next();

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::uint32_t upTo(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(1, n)(rng_); }
  Single sign() { return chance(0.5) ? 1.0f : -1.0f; }
  Single chooseB(const SearchProblem& p, bool rows, std::uint32_t passes);

  std::mt19937_64 rng_;
  double maxPairs_;
  double maxBound_;
};

}  // namespace veskar::test
