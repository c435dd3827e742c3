// SPDX-License-Identifier: MIT
#include "factoring/search.h"

#include <array>
#include <cmath>
#include <vector>

#include "factoring/divisors.h"
#include "factoring/error_sites.h"
#include "factoring/windows.h"

namespace veskar {
namespace {

constexpr std::uint32_t kLastPass = kSingleCountLimit;  // a Single loop counter stops there
constexpr std::uint64_t kSignPatterns = 16;

// One side of a candidate: a factor and its partner with one of their four
// sign choices (++, +-, -+, --), and whether their product reproduces the
// coefficient. The sign patterns of a pair are (side A choice) x 4 + (side C
// choice), which is the order of the four nested sign loops.
struct Side {
  std::array<Single, 4> factor;
  std::array<Single, 4> partner;
  std::array<Single, 4> product;
  unsigned reproduces = 0;  // bit i: choice i reproduces the coefficient
};

Side makeSide(Single coefficient, Single factor, Single partner, ErrorSite productSite) {
  Side side;
  for (unsigned i = 0; i < 4; ++i) {
    // Multiplying by the sign table's -1 is exact: it only flips the sign.
    side.factor[i] = (i & 2) ? -factor : factor;
    side.partner[i] = (i & 1) ? -partner : partner;
    side.product[i] = storeSingle(Extended(side.factor[i]) * Extended(side.partner[i]), productSite);
    if (compare(coefficient, side.product[i]) == 0) side.reproduces |= 1u << i;
  }
  return side;
}

Side sideA(const SearchProblem& p, std::uint32_t f1) {
  const auto factor = static_cast<Single>(f1);
  const Single partner = storeSingle(Extended(p.A) / Extended(factor), site::searchCofactorA);
  return makeSide(p.A, factor, partner, site::searchProductA);
}

Side sideC(const SearchProblem& p, std::uint32_t f2) {
  const auto factor = static_cast<Single>(f2);
  const Single partner = storeSingle(Extended(p.C) / Extended(factor), site::searchCofactorC);
  return makeSide(p.C, factor, partner, site::searchProductC);
}

// Q1 x P2 + P1 x Q2, the sum formed at Extended precision and stored once.
// Both products are exact in a double; when their double sum is exact as
// well (its rounding error, found by Knuth's two-sum, is 0), storing it is the
// same single rounding of the exact sum, without the slower wide format.
Single middleTermOf(Single q1, Single p2, Single p1, Single q2) {
  const double x = static_cast<double>(q1) * p2;
  const double y = static_cast<double>(p1) * q2;
  const double sum = x + y;
  const double yPart = sum - x;
  const double error = (x - (sum - yPart)) + (y - yPart);
  if (error == 0.0) return static_cast<Single>(sum);
  return storeSingle(Extended(q1) * Extended(p2) + Extended(p1) * Extended(q2), site::searchMiddleTerm);
}

class Search {
 public:
  Search(const SearchProblem& problem, SearchEvents& events)
      : problem_(problem), events_(events), counting_(compare(problem.progressFlag, 0.0f) != 0) {}

  SearchState run() {
    const std::uint32_t passes = candidatePasses(problem_.factorBound);
    if (passes == 0) return state_;
    // The first outer pass rounds A; F1 = 1 divides anything, so the first
    // inner pass rounds C. Both come before the first combination.
    const std::int32_t roundedA = roundToInt32(problem_.A, site::searchRoundA);
    const std::int32_t roundedC = roundToInt32(problem_.C, site::searchRoundC);
    const PassingCandidates factorsA(roundedA, passes);
    const PassingCandidates factorsC(roundedC, passes);
    if (problem_.tracing) return enumerate(factorsA, factorsC);
    // Both cannot round to 0: |A x C| would be at most 1/4, below the first pass.
    if (roundedA == 0) return searchColumns(factorsC, passes);
    return searchRows(factorsA, factorsC, passes);
  }

 private:
  // Every passing pair in loop order, every rejected candidate reported.
  SearchState enumerate(const PassingCandidates& factorsA, const PassingCandidates& factorsC) {
    // A coefficient that rounds to 0 lets every F2 pass: too many to keep, so
    // their sides are formed as they come.
    std::vector<Side> sidesC;
    if (!factorsC.everyValue()) {
      sidesC.reserve(factorsC.size());
      for (std::uint32_t j = 0; j < factorsC.size(); ++j) sidesC.push_back(sideC(problem_, factorsC[j]));
    }
    const std::uint64_t perF1 = kSignPatterns * factorsC.size();
    for (std::uint32_t i = 0; i < factorsA.size(); ++i) {
      const Side a = sideA(problem_, factorsA[i]);
      if (a.reproduces == 0) {
        // No sign choice gives A: the whole inner loop only counts.
        tried_ += perF1;
        continue;
      }
      for (std::uint32_t j = 0; j < factorsC.size(); ++j) {
        const int pattern =
            sidesC.empty() ? testPair(a, sideC(problem_, factorsC[j]), true) : testPair(a, sidesC[j], true);
        if (pattern >= 0) return found(tried_ + static_cast<std::uint64_t>(pattern) + 1);
        tried_ += kSignPatterns;
      }
    }
    return finish();
  }

  // With the trace off only an accepted pair shows. In each row (one F1)
  // only the F2 inside its windows can be accepted: the passing F2 there
  // (a binary search among the divisors of C, or every value when C rounds
  // to 0) are tried in order, and the first row with an accepted pair has
  // the answer.
  SearchState searchRows(const PassingCandidates& factorsA, const PassingCandidates& factorsC,
                         std::uint32_t passes) {
    for (std::uint32_t i = 0; i < factorsA.size(); ++i) {
      const std::uint32_t f1 = factorsA[i];
      const Side a = sideA(problem_, f1);
      if (a.reproduces == 0) continue;
      for (const Window& w : middleTermWindows(a.partner[0], f1, problem_.C, problem_.B, passes)) {
        for (std::uint32_t j = factorsC.firstAtLeast(w.first); j < factorsC.size() && factorsC[j] <= w.last;
             ++j) {
          const int pattern = testPair(a, sideC(problem_, factorsC[j]), false);
          if (pattern >= 0) return found(combinationOf(i, j, factorsC.size(), pattern));
        }
      }
    }
    tried_ = kSignPatterns * factorsA.size() * factorsC.size();
    return finish();
  }

  // A rounds to 0, so every F1 passes: in each column (one F2) only the F1
  // in its windows are tried. The answer is the least F1 with an accepted
  // pair, and for that F1 the first column: later columns are searched only
  // below the least F1 found so far.
  SearchState searchColumns(const PassingCandidates& factorsC, std::uint32_t passes) {
    std::uint32_t bestF1 = passes + 1;
    std::uint64_t bestCombination = 0;
    Candidate best;
    for (std::uint32_t j = 0; j < factorsC.size() && bestF1 > 1; ++j) {
      const std::uint32_t f2 = factorsC[j];
      const Side c = sideC(problem_, f2);
      if (c.reproduces == 0) continue;
      bool inColumn = false;
      for (const Window& w : middleTermWindows(c.partner[0], f2, problem_.A, problem_.B, passes)) {
        for (std::uint32_t f1 = w.first; f1 <= w.last && f1 < bestF1; ++f1) {
          const int pattern = testPair(sideA(problem_, f1), c, false);
          if (pattern < 0) continue;
          bestF1 = f1;
          bestCombination = combinationOf(f1 - 1, j, factorsC.size(), pattern);
          best = state_.candidate;
          inColumn = true;
          break;
        }
        if (inColumn) break;
      }
    }
    if (bestF1 <= passes) {
      state_.candidate = best;
      return found(bestCombination);
    }
    tried_ = kSignPatterns * factorsC.size() * passes;
    return finish();
  }

  // The number of the combination `pattern` (0 to 15) of the pair at row i,
  // column j, counted from 1 in loop order.
  static std::uint64_t combinationOf(std::uint64_t i, std::uint64_t j, std::uint64_t columns, int pattern) {
    return kSignPatterns * (i * columns + j) + static_cast<std::uint64_t>(pattern) + 1;
  }

  // The combinations of one pair that reproduce A and C, in order, each put
  // to the middle-term test: the pattern (0 to 15) of the first accepted, or
  // -1. With `report`, each is counted as it comes and each rejected one
  // reported.
  int testPair(const Side& a, const Side& c, bool report) {
    if (c.reproduces == 0) return -1;
    for (unsigned ia = 0; ia < 4; ++ia) {
      if (!(a.reproduces >> ia & 1)) continue;
      for (unsigned ic = 0; ic < 4; ++ic) {
        if (!(c.reproduces >> ic & 1)) continue;
        Candidate& k = state_.candidate;
        k.P1 = a.factor[ia];
        k.Q1 = a.partner[ia];
        k.P2 = c.factor[ic];
        k.Q2 = c.partner[ic];
        k.productA = a.product[ia];
        k.productC = c.product[ic];
        k.middleTerm = middleTermOf(k.Q1, k.P2, k.P1, k.Q2);
        const unsigned pattern = ia * 4 + ic;
        if (report) countUpTo(tried_ + pattern + 1);
        if (compare(problem_.B, k.middleTerm) == 0) return static_cast<int>(pattern);
        if (report) events_.rejected(k);
      }
    }
    return -1;
  }

  // Hands the combinations up to `total` to the progress report, which the
  // loops would have counted one by one.
  void countUpTo(std::uint64_t total) {
    if (counting_) progressAdvance(state_.progress, total - counted_, events_);
    counted_ = total;
  }

  SearchState found(std::uint64_t combination) {
    tried_ = combination;
    state_.found = true;
    return finish();
  }

  SearchState finish() {
    countUpTo(tried_);
    state_.combinationsTried = tried_;
    return state_;
  }

  const SearchProblem& problem_;
  SearchEvents& events_;
  const bool counting_;
  SearchState state_;
  std::uint64_t tried_ = 0;    // combinations of the pairs finished so far
  std::uint64_t counted_ = 0;  // combinations already handed to the progress report
};

}  // namespace

std::uint32_t candidatePasses(Single factorBound) {
  const Single limit = std::fabs(factorBound);
  if (!(limit >= 1.0f)) return 0;
  if (limit >= static_cast<Single>(kLastPass)) return kLastPass;
  return static_cast<std::uint32_t>(limit);
}

SearchState factorSearch(const SearchProblem& problem, SearchEvents& events) {
  return Search(problem, events).run();
}

}  // namespace veskar
