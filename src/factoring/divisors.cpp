#include "factoring/divisors.h"

#include <algorithm>

namespace veskar {
namespace {

// Primes up to 46341, enough to factor any magnitude up to 2^31.
const std::vector<std::uint32_t>& smallPrimes() {
  static const std::vector<std::uint32_t> primes = [] {
    constexpr std::uint32_t kTop = 46341;
    std::vector<bool> composite(kTop + 1, false);
    std::vector<std::uint32_t> found;
    for (std::uint32_t p = 2; p <= kTop; ++p) {
      if (composite[p]) continue;
      found.push_back(p);
      for (std::uint64_t q = std::uint64_t{p} * p; q <= kTop; q += p) composite[q] = true;
    }
    return found;
  }();
  return primes;
}

}  // namespace

std::vector<std::uint32_t> divisorsUpTo(std::uint32_t magnitude, std::uint32_t limit) {
  std::vector<std::uint32_t> divisors;
  if (limit == 0) return divisors;
  divisors.push_back(1);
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
  for (const std::uint32_t p : smallPrimes()) {
    if (std::uint64_t{p} * p > rest) break;
    int exponent = 0;
    while (rest % p == 0) {
      rest /= p;
      ++exponent;
    }
    if (exponent > 0) multiplyIn(p, exponent);
  }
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

}  // namespace veskar
