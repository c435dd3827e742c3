// The windowed search against the literal loops on a larger sample than the
// everyday suite's: problems where A or C rounds to 0 with bounds up to 2^24
// (the largest with few divisors, so that the loops stay affordable), and the
// worst cases of the plain loops that the loops can still finish. Every
// progress line, the outcome, the accepted candidate and the count of
// combinations must agree. About two minutes on one core.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "factoring/bound.h"
#include "factoring/search.h"
#include "support/literal_search.h"
#include "support/search_log.h"
#include "support/zero_rounded.h"

namespace veskar {
namespace {

class Lines final : public SearchEvents {
 public:
  void progressLine(Single c) override { counts.push_back(c); }
  void rejected(const Candidate&) override {}
  std::vector<Single> counts;
};

bool agree(const SearchProblem& p) {
  Lines realLines;
  Lines literalLines;
  const SearchState real = factorSearch(p, realLines);
  const SearchState literal = testing::literalFactorSearch(p, literalLines);
  const bool same = real.found == literal.found &&
                    (!real.found || testing::sameCandidate(real.candidate, literal.candidate)) &&
                    real.combinationsTried == literal.combinationsTried &&
                    realLines.counts == literalLines.counts;
  if (!same) {
    std::printf("differs: %.9g, %.9g, %.9g progress %g: %s after %llu against %s after %llu\n", p.A, p.B, p.C,
                p.progressFlag, real.found ? testing::describe(real.candidate).c_str() : "exhausted",
                static_cast<unsigned long long>(real.combinationsTried),
                literal.found ? testing::describe(literal.candidate).c_str() : "exhausted",
                static_cast<unsigned long long>(literal.combinationsTried));
  }
  return same;
}

SearchProblem problemOf(Single A, Single B, Single C) {
  SearchProblem p{A, B, C, boundProduct(A, C), 1.0f};
  p.tracing = false;
  return p;
}

}  // namespace
}  // namespace veskar

int main() {
  using namespace veskar;
  setArithmeticEnvironment();
  const auto start = std::chrono::steady_clock::now();
  int failures = 0;
  int checked = 0;
  auto check = [&](const SearchProblem& p) {
    ++checked;
    if (!agree(p)) ++failures;
  };
  // A worst case of the plain loops, and a late-row answer of one.
  check(problemOf(720720, 1, 0.4f));
  check(problemOf(720720, 720720.0f + 0.4f, 0.4f));
  // Bounds near 2^24 with one or two lines of pairs.
  testing::ZeroRoundedProblems large(11, 3.5e7, 16777216.0);
  for (int i = 0; i < 4; ++i) check(large.next());
  // Many smaller ones.
  testing::ZeroRoundedProblems many(12, 3e5, 1 << 20);
  for (int i = 0; i < 3000; ++i) check(many.next());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d problems, %d differ, %.0f s\n", checked, failures, seconds);
  return failures == 0 ? 0 : 1;
}
