// SPDX-License-Identifier: MIT
#include "factoring/divisors.h"

#include <algorithm>

namespace veskar {

std::vector<std::uint32_t> divisorsUpTo(std::uint32_t magnitude, std::uint32_t limit) {
  std::vector<std::uint32_t> divisors;
  if (limit == 0) return divisors;
  divisors.push_back(1);
  if (magnitude == 0) return divisors;  // not a magnitude: nothing to factor
  std::uint64_t rest = magnitude;
  // Each prime power multiplies the divisors found so far; products above the
  // limit are dropped at once, since they only grow.
  auto multiplyIn = [&](std::uint64_t prime, int exponent) {
    const std::size_t before = divisors.size();
    for (std::size_t i = 0; i < before; ++i) {
      std::uint64_t d = divisors[i];
      for (int k = 0; k < exponent; ++k) {
        d *= prime;
        if (d > limit) break;
        divisors.push_back(static_cast<std::uint32_t>(d));
      }
    }
  };
  auto factorOut = [&](std::uint64_t p) {
    int exponent = 0;
    while (rest % p == 0) {
      rest /= p;
      ++exponent;
    }
    if (exponent > 0) multiplyIn(p, exponent);
  };
  // Trial division by 2 and the odd numbers, with no table of primes to
  // build at start-up: a rounded single is m x 2^k with m < 2^24, so once the
  // twos are out at most the odd numbers up to 4096 are tried.
  factorOut(2);
  for (std::uint64_t p = 3; p * p <= rest; p += 2) factorOut(p);
  if (rest > 1) multiplyIn(rest, 1);
  std::sort(divisors.begin(), divisors.end());
  return divisors;
}

PassingCandidates::PassingCandidates(std::int32_t n, std::uint32_t passes) : every_(n == 0), passes_(passes) {
  if (!every_) {
    const auto magnitude = static_cast<std::uint32_t>(n < 0 ? -static_cast<std::int64_t>(n) : n);
    divisors_ = divisorsUpTo(magnitude, passes);
  }
}

std::uint32_t PassingCandidates::firstAtLeast(std::uint32_t value) const {
  if (every_) return value == 0 ? 0 : std::min(value - 1, passes_);
  return static_cast<std::uint32_t>(std::lower_bound(divisors_.begin(), divisors_.end(), value) -
                                    divisors_.begin());
}

}  // namespace veskar
