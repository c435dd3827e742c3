// SPDX-License-Identifier: MIT
#include "support/composite_problems.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "factoring/bound.h"
#include "factoring/divisors.h"
#include "factoring/error_sites.h"

namespace veskar::test {
namespace {

// The progress report's line counts up to `last`.
std::vector<std::uint64_t> lineCounts(std::uint64_t last) {
  std::vector<std::uint64_t> counts;
  // The step grows with the count: 10, 20 up to 100, then 200 up to 1000, then 2000, 3000 and so
  // on. A `last` below 10 gives an empty list.
  for (std::uint64_t c = 10; c <= last && c <= 16777216; c += c < 100 ? 10 : c < 1000 ? 100 : 1000) {
    counts.push_back(c);
  }
  return counts;
}

struct SignedSide {
  Single factor, partner, product;
};

// The quotient is rounded to Single once, from the unsigned value; bit 2 of `choice` then negates
// the factor and bit 1 the partner. For 12 and 3, choice 0 gives 3 * 4 and choice 3 gives -3 * -4,
// both 12, while choices 1 and 2 give -12. The product is rounded again, so it can miss a
// coefficient that the factor doesn't divide exactly.
SignedSide signedSide(Single coefficient, std::uint32_t value, unsigned choice, ErrorSite quotient,
                      ErrorSite product) {
  const auto f = static_cast<Single>(value);
  const Single partner = storeSingle(Extended(coefficient) / Extended(f), quotient);
  const Single p = (choice & 2) ? -f : f;
  const Single q = (choice & 1) ? -partner : partner;
  return {p, q, storeSingle(Extended(p) * Extended(q), product)};
}

}  // namespace

std::vector<TestedCombination> testedCombinations(Single A, Single C, std::uint32_t passes) {
  const PassingCandidates factorsA(static_cast<std::int32_t>(std::nearbyint(A)), passes);
  const PassingCandidates factorsC(static_cast<std::int32_t>(std::nearbyint(C)), passes);
  std::vector<TestedCombination> tested;
  for (std::uint32_t i = 0; i < factorsA.size(); ++i) {
    for (std::uint32_t j = 0; j < factorsC.size(); ++j) {
      for (unsigned pattern = 0; pattern < 16; ++pattern) {
        const SignedSide a =
            signedSide(A, factorsA[i], pattern / 4, site::searchCofactorA, site::searchProductA);
        // Leaving early doesn't disturb the numbering, which is computed from the indices: a
        // rejected pattern still uses up its number.
        if (compare(A, a.product) != 0) continue;
        const SignedSide c =
            signedSide(C, factorsC[j], pattern % 4, site::searchCofactorC, site::searchProductC);
        if (compare(C, c.product) != 0) continue;
        const Single m =
            storeSingle(Extended(a.partner) * Extended(c.factor) + Extended(a.factor) * Extended(c.partner),
                        site::searchMiddleTerm);
        // Numbers start at 1 and rise in loop order, with gaps for rejected patterns. With 5
        // factors of C, i = 1, j = 2 and pattern 3 give 16 * (1 * 5 + 2) + 3 + 1 = 116. Widening i
        // first keeps the product out of 32-bit arithmetic.
        tested.push_back({16 * (std::uint64_t{i} * factorsC.size() + j) + pattern + 1, m});
      }
    }
  }
  return tested;
}

Single CompositeProblems::coefficient() {
  static constexpr Single kComposite[] = {12,  24,  36,  48,  60,   72,   96,   120,  144,  180,
                                          240, 360, 720, 840, 1260, 2520, 5040, 7560, 27720};
  Single v = 0;
  switch (upTo(6)) {
    case 1:
      v = static_cast<Single>(upTo(400));
      break;
    case 2:  // rounds to a whole number, its partners fractional
      // Every table entry is even, so under the default rounding mode both 12.25 and 11.5 round to
      // 12 and keep its many divisors.
      v = kComposite[upTo(std::size(kComposite)) - 1] + (chance(0.5) ? 0.25f : -0.5f);
      break;
    default:
      v = kComposite[upTo(std::size(kComposite)) - 1];
      break;
  }
  return v * sign();
}

// Draws again until the pair has at least one candidate pass and its cost fits maxCost_. B comes
// last because it is picked from the middle terms that this A and C produce.
SearchProblem CompositeProblems::next() {
  for (;;) {
    SearchProblem p;
    p.A = coefficient();
    p.C = coefficient();
    // Sometimes one side of the bound is small: A's divisors cut at the bound.
    if (chance(0.15)) p.C = sign() * static_cast<Single>(upTo(3));
    // Swapping before the bound is computed lets the small side fall on either coefficient.
    if (chance(0.5)) std::swap(p.A, p.C);
    p.factorBound = boundProduct(p.A, p.C);
    const std::uint32_t passes = candidatePasses(p.factorBound);
    if (passes == 0) continue;
    const PassingCandidates factorsA(static_cast<std::int32_t>(std::nearbyint(p.A)), passes);
    const PassingCandidates factorsC(static_cast<std::int32_t>(std::nearbyint(p.C)), passes);
    // The loops' inner loop runs through the bound for every F1 that divides.
    const double cost =
        static_cast<double>(passes) * (1.0 + factorsA.size()) + 16.0 * factorsA.size() * factorsC.size();
    // With 100 passes, 6 factors of A and 4 of C, the cost is 100 * 7 + 16 * 6 * 4 = 1084.
    if (cost > maxCost_) continue;
    p.B = chooseB(p, passes);
    p.progressFlag = chance(0.7) ? 1.0f : 0.0f;
    p.tracing = false;
    return p;
  }
}

Single CompositeProblems::chooseB(const SearchProblem& p, std::uint32_t passes) {
  const std::vector<TestedCombination> tested = testedCombinations(p.A, p.C, passes);
  // The combinations whose middle term comes for the first time: where B is
  // that term, the search accepts there.
  std::vector<TestedCombination> firsts;
  std::set<float> seen;
  for (const TestedCombination& t : tested) {
    // `tested` is in ascending order of number, so the entry kept for a repeated term is its
    // earliest.
    if (seen.insert(t.middleTerm).second) firsts.push_back(t);
  }
  const std::uint32_t kind = upTo(12);
  if (!firsts.empty() && kind <= 8) {
    const std::uint64_t total = tested.back().number;
    std::uint64_t target = 0;
    if (kind <= 4) {
      // Near a progress line's count.
      const std::vector<std::uint64_t> counts = lineCounts(total + 16);
      target = counts.empty() ? upTo(16) : counts[upTo(static_cast<std::uint32_t>(counts.size())) - 1];
      // The offset runs from -4 to 4, so a line at 100 gives a target from 96 to 104. Signed
      // arithmetic lets the negative offsets work.
      const std::int64_t offset = static_cast<std::int64_t>(upTo(9)) - 5;
      target =
          static_cast<std::uint64_t>(std::max<std::int64_t>(1, static_cast<std::int64_t>(target) + offset));
    } else if (kind <= 6) {
      // One of the last terms to come first: a late accept.
      const std::size_t back = std::min<std::size_t>(firsts.size(), upTo(3));
      // `back` is capped at the list's size, so with two entries a draw of 3 still lands on index
      // 0.
      target = firsts[firsts.size() - back].number;
    } else {
      target = upTo(static_cast<std::uint32_t>(total));
    }
    // On a tie the lower number wins, since min_element returns the first minimum: for target 100,
    // 97 is taken before 103. The distance subtracts the smaller from the larger because the
    // numbers are unsigned.
    const auto nearest = std::min_element(
        firsts.begin(), firsts.end(), [&](const TestedCombination& x, const TestedCombination& y) {
          const auto distance = [&](std::uint64_t n) { return n > target ? n - target : target - n; };
          return distance(x.number) < distance(y.number);
        });
    const Single m = nearest->middleTerm;
    // Mostly the term itself; else a neighbour, which no pair may give.
    if (chance(0.75)) return m;
    return std::nextafter(m, chance(0.5) ? INFINITY : -INFINITY);
  }
  // The size of B at which B * B equals 4 * |A * C|: for A = 12 and C = 48 it is 48. The cast
  // makes the product a double before the root is taken.
  const Single edge = static_cast<Single>(2 * std::sqrt(std::fabs(static_cast<double>(p.A) * p.C)));
  switch (upTo(8)) {
    case 1:
      return sign() * edge;
    case 2:
      // The sign is applied after the step, so the neighbour is just above or below the edge in
      // magnitude for either sign.
      return std::nextafter(edge, chance(0.5) ? INFINITY : 0.0f) * sign();
    case 3:
      return 0.0f;
    case 4:
      return sign();
    case 5:
      return 0.5f * sign();
    case 6:
      return 3.0f;
    case 7:
      return 1e9f * sign();
    default:
      return static_cast<Single>(upTo(20000)) * sign();
  }
}

}  // namespace veskar::test
