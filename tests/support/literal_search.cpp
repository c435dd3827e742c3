// SPDX-License-Identifier: MIT
#include "support/literal_search.h"

#include <array>
#include <cmath>

#include "factoring/error_sites.h"

namespace veskar::test {
namespace {

// From 2^24 on, Single values lie 2 apart: 16777216 + 1 is a tie that rounds back to 16777216, so
// a counter that gets here stops moving.
constexpr Single kCounterTop = 16777216.0f;

// The sites of the steps that only these loops take: the program's search
// skips the counting and cannot fail where these steps could.
constexpr ErrorSite kNextF1{0x0402};
constexpr ErrorSite kRoundF1{0x0414};
constexpr ErrorSite kNextF2{0x0470};
constexpr ErrorSite kRoundF2{0x0482};
constexpr ErrorSite kSignIndex{0x04E8};
constexpr ErrorSite kSignedFactor{0x0510};

Single next(Single loopVariable, ErrorSite site) {
  return storeSingle(Extended(loopVariable) + Extended(1.0f), site);
}

}  // namespace

SearchState literalFactorSearch(const SearchProblem& p, SearchEvents& events) {
  SearchState state;
  // Slot 0 is filler that lets the loop values 1 and 2 serve as indices: 1 gives plus, 2 gives
  // minus.
  const std::array<Single, 3> signTable{0.0f, 1.0f, -1.0f};  // entries 1 and 2
  Candidate& k = state.candidate;
  Single foundFlag = 0.0f;

  const Single outerLimit = std::fabs(p.factorBound);
  // The limit is inclusive and tested before each pass: a bound of 2.5 gives 1 and 2, and a bound
  // below 1 in size gives no pass.
  for (Single f1 = 1.0f; !(compare(f1, outerLimit) > 0); f1 = next(f1, kNextF1)) {
    const std::int32_t d1 = roundToInt32(f1, kRoundF1);
    const std::int32_t n1 = roundToInt32(p.A, site::searchRoundA);
    if (remainderInt32(n1, d1) == 0) {
      // Divisibility was judged on the rounded A, but the cofactor comes from A itself: 6.4 rounds
      // to 6, passes with 3 and gives about 2.1333.
      const Single cofactorA = storeSingle(Extended(p.A) / Extended(f1), site::searchCofactorA);
      const Single innerLimit = std::fabs(p.factorBound);
      for (Single f2 = 1.0f; !(compare(f2, innerLimit) > 0); f2 = next(f2, kNextF2)) {
        const std::int32_t d2 = roundToInt32(f2, kRoundF2);
        const std::int32_t n2 = roundToInt32(p.C, site::searchRoundC);
        if (remainderInt32(n2, d2) == 0) {
          const Single cofactorC = storeSingle(Extended(p.C) / Extended(f2), site::searchCofactorC);
          // The sign of Q2 changes fastest, that of P1 slowest. The order decides which of several
          // matches is accepted, as the first ends the search.
          for (Single sP1 = 1.0f; !(compare(sP1, 2.0f) > 0); sP1 = next(sP1, kSignIndex)) {
            for (Single sQ1 = 1.0f; !(compare(sQ1, 2.0f) > 0); sQ1 = next(sQ1, kSignIndex)) {
              for (Single sP2 = 1.0f; !(compare(sP2, 2.0f) > 0); sP2 = next(sP2, kSignIndex)) {
                for (Single sQ2 = 1.0f; !(compare(sQ2, 2.0f) > 0); sQ2 = next(sQ2, kSignIndex)) {
                  // Counted before the product tests, so a passing pair adds 16 unless a match
                  // ends the search within it.
                  ++state.combinationsTried;
                  if (compare(p.progressFlag, 0.0f) != 0) progressStep(state.progress, events);
                  auto sign = [&](Single index) { return signTable[roundToInt16(index, kSignIndex)]; };
                  k.P1 = storeSingle(Extended(sign(sP1)) * Extended(f1), kSignedFactor);
                  k.Q1 = storeSingle(Extended(sign(sQ1)) * Extended(cofactorA), kSignedFactor);
                  k.P2 = storeSingle(Extended(sign(sP2)) * Extended(f2), kSignedFactor);
                  k.Q2 = storeSingle(Extended(sign(sQ2)) * Extended(cofactorC), kSignedFactor);
                  k.productA = storeSingle(Extended(k.P1) * Extended(k.Q1), site::searchProductA);
                  // Drops sign pairs that give -A and rounded quotients that do not multiply back
                  // to A. productC and middleTerm then keep their earlier values.
                  if (compare(p.A, k.productA) != 0) continue;
                  k.productC = storeSingle(Extended(k.P2) * Extended(k.Q2), site::searchProductC);
                  if (compare(p.C, k.productC) != 0) continue;
                  // middleTermTest
                  k.middleTerm =
                      storeSingle(Extended(k.Q1) * Extended(k.P2) + Extended(k.P1) * Extended(k.Q2),
                                  site::searchMiddleTerm);
                  // With A = 2, B = 7, C = 3 and a bound of 3, f2 = 1 yields only 5 and -5; f2 = 3
                  // yields 2 * 3 + 1 * 1 = 7 at once, the 17th combination counted.
                  if (compare(p.B, k.middleTerm) == 0) {
                    foundFlag = 1.0f;
                  } else {
                    foundFlag = 0.0f;
                    events.rejected(k);
                  }
                  if (compare(foundFlag, 1.0f) == 0) {
                    state.found = true;
                    return state;
                  }
                }
              }
            }
          }
        }
        // A loop at 16777216 would never end: it ends after that pass.
        if (compare(f2, kCounterTop) == 0) break;
      }
    }
    if (compare(f1, kCounterTop) == 0) break;
  }
  return state;
}

}  // namespace veskar::test
