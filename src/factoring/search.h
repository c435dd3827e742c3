// SPDX-License-Identifier: MIT
// The factor search: the first candidate (P1 X + P2)(Q1 X + Q2) whose
// products reproduce A, B and C exactly, tried in a fixed order.
//
// The order is that of nested loops: F1 = 1, 2, ... up to the limit (only
// those dividing the rounded A), within it F2 = 1, 2, ... (only those dividing
// the rounded C), within each pair the 16 sign patterns of (P1, Q1, P2, Q2)
// from ++++ to ----, with P1 = +-F1, Q1 = +-A/F1, P2 = +-F2, Q2 = +-C/F2.
// Both loops take |factorBound| as their limit, since a negative product A x C
// would otherwise leave X^2 + 5X - 6 without a single candidate, and end after
// the pass with 16777216, where a Single counter stops growing. The literal
// loops of the test suite (tests/support/literal_search.*) are the executable
// definition of that order, and every search here is compared with them.
//
// The search visits only the candidates that pass the divisibility tests and
// reports to the progress count every combination the loops would try. With
// the trace off (printout flag below 1) only an accepted pair shows: each row
// then tries only the pairs inside its middle-term windows (factoring/
// windows.h), found among the sorted divisors of C (every integer when C
// rounds to 0), and where A rounds to 0 each column those of A's side. The
// count of combinations follows from the answer's place in the loops.
#pragma once

#include <cstdint>

#include "factoring/progress.h"
#include "numbers/arith.h"

namespace veskar {

struct SearchProblem {
  Single A = 0.0f;
  Single B = 0.0f;
  Single C = 0.0f;
  Single factorBound = 0.0f;
  Single progressFlag = 0.0f;  // not 0: every combination tried is counted
  // False with the trace off (printout flag below 1): no rejected candidate
  // is reported, so those that cannot be accepted need not be visited.
  bool tracing = true;
};

// One sign combination that reached the middle-term test.
struct Candidate {
  Single P1 = 0.0f;
  Single Q1 = 0.0f;
  Single P2 = 0.0f;
  Single Q2 = 0.0f;
  Single productA = 0.0f;    // P1 x Q1, equal to A
  Single productC = 0.0f;    // P2 x Q2, equal to C
  Single middleTerm = 0.0f;  // Q1 x P2 + P1 x Q2
};

// What the search tells as it goes: progress lines (when the progress flag is
// raised) and every candidate rejected by the middle-term test, in order.
class SearchEvents : public ProgressSink {
 public:
  virtual void rejected(const Candidate& candidate) = 0;
};

struct SearchState {
  ProgressState progress;
  std::uint64_t combinationsTried = 0;  // counted whatever the progress flag
  bool found = false;
  Candidate candidate;  // the accepted one when found
};

// Number of passes of a candidate loop whose limit is |factorBound|.
std::uint32_t candidatePasses(Single factorBound);

// Runs one problem's search. Raises "Overflow" when A or C rounds outside the
// 32-bit range and the loops have a pass.
SearchState factorSearch(const SearchProblem& problem, SearchEvents& events);

}  // namespace veskar
