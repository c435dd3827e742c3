// SPDX-License-Identifier: MIT
// The answer and trace output: the answer box with the product and factor
// lines, the " IS PRIME" line, the trace pair of every rejected candidate,
// and the progress lines (built by factoring/progress) on the screen. With
// printout flag 2 the answer, prime and trace lines
// are echoed to the printer; progress lines never are.
#pragma once

#include <string>
#include <string_view>

#include "console/print.h"
#include "factoring/search.h"
#include "factoring/trace_lines.h"
#include "numbers/arith.h"

namespace veskar {

struct Console;

// Whether the printout flag shows the trace: 1 or more.
bool tracesOn(Single printoutFlag);

// The text before a term: " +" for a positive value, two blanks for zero or a
// negative one (whose own "-" follows).
std::string_view signText(Single value);

// The statements' number texts come from texts, one problem's: a number the
// trace has shown is not formatted again for the answer.
// productA X^2, middleTerm X, productC: " 1 X^2 + 5 X + 6 ".
Statement productLine(const Candidate& candidate, NumberTexts& texts);
// "( 1 X + 2 )  ( 1 X + 3 )".
Statement factorLine(const Candidate& candidate, NumberTexts& texts);
// " FACTORS: ( 1 X + 1 )  ( 1 X + 6 )".
Statement traceFactorLine(const Candidate& candidate, NumberTexts& texts);
// The typed coefficients behind fixed " + " texts: " 1 X^2 + -5 X +  7  IS PRIME".
Statement primeLine(Single A, Single B, Single C, NumberTexts& texts);

// Prints one problem's output: the search's events as they come, then its
// answer or prime line.
class SearchReport final : public SearchEvents {
 public:
  SearchReport(Console& console, Single printoutFlag) : console_(console), printoutFlag_(printoutFlag) {}
  void progressLine(Single checkedCount) override;
  void rejected(const Candidate& candidate) override;
  void answer(const Candidate& candidate);
  void prime(Single A, Single B, Single C);

 private:
  Console& console_;
  Single printoutFlag_;
  NumberTexts texts_;
  TraceLines trace_;
  std::string pair_;  // the trace pair's bytes; kept for its capacity
  std::string line_;  // a progress line's
};

}  // namespace veskar
