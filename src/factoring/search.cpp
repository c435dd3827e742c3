#include "factoring/search.h"

#include <array>
#include <cmath>
#include <vector>

#include "factoring/divisors.h"

namespace veskar {
namespace {

constexpr std::uint32_t kLastPass = 16777216;  // storeSingle(16777216 + 1) is 16777216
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
  const Single partner = storeSingle(Extended(p.A) / Extended(factor), ErrorSite::searchCofactorA);
  return makeSide(p.A, factor, partner, ErrorSite::searchProductA);
}

Side sideC(const SearchProblem& p, std::uint32_t f2) {
  const auto factor = static_cast<Single>(f2);
  const Single partner = storeSingle(Extended(p.C) / Extended(factor), ErrorSite::searchCofactorC);
  return makeSide(p.C, factor, partner, ErrorSite::searchProductC);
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
  return storeSingle(Extended(q1) * Extended(p2) + Extended(p1) * Extended(q2), ErrorSite::searchMiddleTerm);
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
    const std::int32_t roundedA = roundToInt32(problem_.A, ErrorSite::searchRoundA);
    const std::int32_t roundedC = roundToInt32(problem_.C, ErrorSite::searchRoundC);
    const PassingCandidates factorsA(roundedA, passes);
    const PassingCandidates factorsC(roundedC, passes);
    // A coefficient that rounds to 0 lets every F2 pass: too many to keep, so
    // their sides are formed as they come.
    std::vector<Side> sidesC;
    if (roundedC != 0) {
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
        const bool accepted =
            sidesC.empty() ? tryPair(a, sideC(problem_, factorsC[j])) : tryPair(a, sidesC[j]);
        if (accepted) return finish();
        tried_ += kSignPatterns;
      }
    }
    return finish();
  }

 private:
  // The combinations of one pair that reproduce A and C, in order; true when
  // one of them also reproduces B.
  bool tryPair(const Side& a, const Side& c) {
    if (c.reproduces == 0) return false;
    for (std::uint64_t ia = 0; ia < 4; ++ia) {
      if (!(a.reproduces >> ia & 1)) continue;
      for (std::uint64_t ic = 0; ic < 4; ++ic) {
        if (!(c.reproduces >> ic & 1)) continue;
        Candidate& k = state_.candidate;
        k.P1 = a.factor[ia];
        k.Q1 = a.partner[ia];
        k.P2 = c.factor[ic];
        k.Q2 = c.partner[ic];
        k.productA = a.product[ia];
        k.productC = c.product[ic];
        k.middleTerm = middleTermOf(k.Q1, k.P2, k.P1, k.Q2);
        countUpTo(tried_ + ia * 4 + ic + 1);
        if (compare(problem_.B, k.middleTerm) == 0) {
          tried_ += ia * 4 + ic + 1;
          state_.found = true;
          return true;
        }
        events_.rejected(k);
      }
    }
    return false;
  }

  // Hands the combinations up to `total` to the progress report, which the
  // loops would have counted one by one.
  void countUpTo(std::uint64_t total) {
    if (counting_) progressAdvance(state_.progress, total - counted_, events_);
    counted_ = total;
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
