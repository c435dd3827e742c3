// SPDX-License-Identifier: MIT
#include "support/zero_rounded.h"

#include <cmath>
#include <vector>

#include "factoring/bound.h"
#include "factoring/divisors.h"
#include "factoring/error_sites.h"

namespace veskar::test {

std::optional<Single> middleTermOfPair(Single A, Single C, std::uint32_t f1, std::uint32_t f2) {
  const auto p1 = static_cast<Single>(f1);
  const auto p2 = static_cast<Single>(f2);
  const Single q1 = storeSingle(Extended(A) / Extended(p1), site::searchCofactorA);
  const Single q2 = storeSingle(Extended(C) / Extended(p2), site::searchCofactorC);
  if (compare(A, storeSingle(Extended(p1) * Extended(q1), site::searchProductA)) != 0) return {};
  if (compare(C, storeSingle(Extended(p2) * Extended(q2), site::searchProductC)) != 0) return {};
  return storeSingle(Extended(q1) * Extended(p2) + Extended(p1) * Extended(q2), site::searchMiddleTerm);
}

SearchProblem ZeroRoundedProblems::next() {
  static constexpr Single kWhole[] = {1, 2, 6, 12, 60, 360, 720, 2520, 5040, 65536, 720720, 999983};
  static constexpr Single kSmall[] = {0.5f, 0.3f, 0.25f, 0.1f, 0.02f, 0.01f, 1.0f / 3, 0.4f, 0.0625f};
  for (;;) {
    const bool rows = chance(0.5);  // C rounds to 0 (rows), or A (columns)
    Single big = 0;
    switch (upTo(4)) {
      case 1:
        big = kWhole[upTo(std::size(kWhole)) - 1];
        break;
      case 2:
        big = static_cast<Single>(upTo(5000) + 1);
        break;
      case 3:  // fractional: rounds to a whole number with other divisors
        big = static_cast<Single>(upTo(2000)) + static_cast<Single>(upTo(9)) / 10.0f;
        break;
      default:  // large and with few divisors
        big = static_cast<Single>(std::nearbyint(std::exp(
            std::uniform_real_distribution<double>(std::log(2.0), std::log(maxBound_ * 2.0))(rng_))));
        break;
    }
    Single small = chance(0.5) ? kSmall[upTo(std::size(kSmall)) - 1]
                               : static_cast<Single>(std::uniform_real_distribution<double>(1e-4, 0.5)(rng_));
    big *= sign();
    small *= sign();
    SearchProblem p;
    p.A = rows ? big : small;
    p.C = rows ? small : big;
    p.factorBound = boundProduct(p.A, p.C);
    const std::uint32_t passes = candidatePasses(p.factorBound);
    if (passes == 0 || passes > maxBound_) continue;
    // The loops visit every pair of a line, and their inner loop runs
    // through the whole bound for every outer pass that divides: once per
    // line for rows, once per integer for columns (about 40 of those cost
    // what one visited pair costs).
    const PassingCandidates lines(static_cast<std::int32_t>(std::nearbyint(big)), passes);
    const double outerPasses = rows ? static_cast<double>(lines.size()) : passes;
    if (static_cast<double>(lines.size()) * passes + outerPasses * passes / 40 > maxPairs_) continue;
    p.B = chooseB(p, rows, passes);
    p.progressFlag = chance(0.5) ? 1.0f : 0.0f;
    p.tracing = false;
    return p;
  }
}

Single ZeroRoundedProblems::chooseB(const SearchProblem& p, bool rows, std::uint32_t passes) {
  const Single big = rows ? p.A : p.C;
  const PassingCandidates lines(static_cast<std::int32_t>(std::nearbyint(big)), passes);
  const std::uint32_t kind = upTo(10);
  if (kind <= 6) {
    // A real middle term: in the first, a middle or the last line, at a
    // swept value anywhere, near its ends, or near the smallest |g|.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const std::uint32_t pick = upTo(3);
      const std::uint32_t line = pick == 1 ? 0 : pick == 2 ? upTo(lines.size()) - 1 : lines.size() - 1;
      const std::uint32_t fixed = lines[line];
      std::uint32_t swept = upTo(passes);
      if (chance(0.3))
        swept = chance(0.5) ? upTo(std::min<std::uint32_t>(passes, 4))
                            : passes + 1 - upTo(std::min<std::uint32_t>(passes, 4));
      if (chance(0.3)) {
        // Where a v + b / v is smallest: v = sqrt(|b / a|).
        const double a = std::fabs(static_cast<double>(big) / fixed);
        const double b = std::fabs(static_cast<double>(fixed) * (rows ? p.C : p.A));
        const double v = std::sqrt(b / a);
        if (v >= 1 && v <= passes) swept = static_cast<std::uint32_t>(v) + (chance(0.5) ? 1 : 0);
        swept = std::min(std::max(swept, 1u), passes);
      }
      const auto m =
          rows ? middleTermOfPair(p.A, p.C, fixed, swept) : middleTermOfPair(p.A, p.C, swept, fixed);
      if (!m) continue;
      Single b = chance(0.5) ? *m : -*m;
      if (kind >= 5) b = std::nextafter(b, chance(0.5) ? INFINITY : -INFINITY);
      return b;
    }
  }
  if (kind <= 8) {
    // Near +-2 sqrt(|A C|), where a row's windows are widest.
    const double edge = 2 * std::sqrt(std::fabs(static_cast<double>(p.A) * p.C));
    Single b = static_cast<Single>(edge) * sign();
    for (std::uint32_t k = upTo(7); k > 4; --k) b = std::nextafter(b, INFINITY);
    for (std::uint32_t k = upTo(7); k > 4; --k) b = std::nextafter(b, -INFINITY);
    return b;
  }
  return chance(0.5) ? 0.0f : static_cast<Single>(upTo(200)) / 8.0f * sign();
}

}  // namespace veskar::test
