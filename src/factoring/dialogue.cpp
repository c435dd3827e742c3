// SPDX-License-Identifier: MIT
#include "factoring/dialogue.h"

#include <array>
#include <string>

#include "console/console.h"
#include "console/prompted_entry.h"
#include "factoring/bound.h"
#include "factoring/error_sites.h"
#include "factoring/report.h"
#include "factoring/search.h"
#include "numbers/arith.h"

namespace veskar {
namespace {

// Holds the whole conversation with the user: the menu and the printout flag once, then one
// quadratic after another until the answer is not yes. Each round reads three coefficients,
// derives the search bound, hands both to the factor search and prints the outcome through a
// report made for that round. One state object is carried through the rounds, and each new entry
// overwrites the coefficients. The bound has to be computed before the search is set up, since
// that step may raise the progress flag the search is given.
constexpr std::array kOneNumber{FieldKind::number};
constexpr std::array kThreeNumbers{FieldKind::number, FieldKind::number, FieldKind::number};
constexpr std::array kOneString{FieldKind::string};

// The values that outlive one entry: the printout flag and the progress flag
// for the whole run, the coefficients for one problem.
struct DialogueState {
  Single printoutFlag = 0.0f;
  // Once a large bound has raised this, it stays raised for later, smaller problems too, as
  // nothing here resets it.
  Single progressFlag = 0.0f;
  Single A = 0.0f;
  Single B = 0.0f;
  Single C = 0.0f;
};

void line(Console& console, std::string_view text) {
  printString(console.screen, text, PrintSeparator::endOfStatement);
}

void openLine(Console& console, std::string_view text) {
  printString(console.screen, text, PrintSeparator::semicolon);
}

void showBannerAndMenu(Console& console) {
  for (int i = 0; i < 5; ++i) line(console, "");
  line(console, " PROGRAM TO VE- S K A R BINOMIALS");
  line(console, " ------- -- --- - - - - ---------");
  line(console, "");
  line(console, "");
  line(console, "");
  line(console, "ENTER INTERMEDIATE PRINTOUT FLAG ");
  line(console, "0 = PRINT OUT FINAL ANSWER ONLY ");
  line(console, "1 = PRINT OUT ALL FACTORS CHECKED TO SCREEN");
  // Left open because readPrintoutFlag passes an empty prompt: the flag is typed on this same
  // line.
  openLine(console, "2 = 1 + OUTPUT TO PRINTER ");
}

void readPrintoutFlag(Console& console, DialogueState& state) {
  state.printoutFlag = lineInput(console, {"", kOneNumber, site::flagEntry})[0].number;
  // Limits the flag to 0 through 2 without rounding it: -1 becomes 0 and 5 becomes 2, while 1.5
  // stays as entered.
  if (compare(state.printoutFlag, 0.0f) < 0) {
    state.printoutFlag = 0.0f;
  } else if (compare(state.printoutFlag, 2.0f) > 0) {
    state.printoutFlag = 2.0f;
    line(console, "");
  }
}

void readCoefficients(Console& console, DialogueState& state) {
  const auto values = lineInput(console, {"ENTER A,B,C ", kThreeNumbers, site::coefficientEntry});
  state.A = values[0].number;
  state.B = values[1].number;
  state.C = values[2].number;
}

void runProblem(Console& console, DialogueState& state) {
  const SearchBound bound = searchBound(console.screen, state.A, state.C, state.progressFlag);
  SearchReport report(console, state.printoutFlag);
  const SearchProblem problem{
      state.A, state.B, state.C, bound.factorBound, state.progressFlag, tracesOn(state.printoutFlag)};
  const SearchState search = factorSearch(problem, report);
  if (search.found) {
    report.answer(search.candidate);
  } else {
    report.prime(state.A, state.B, state.C);
  }
}

bool wantsAnotherProblem(Console& console) {
  openLine(console, "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ");
  const std::string answer = lineInput(console, {"", kOneString, site::continueEntry})[0].text;
  // Only the first character counts, byte for byte.
  const std::string_view first = std::string_view(answer).substr(0, 1);
  // An empty answer leaves an empty view, which matches neither letter and so ends the run, while
  // "yes" continues it.
  return first == "Y" || first == "y";
}

}  // namespace

void runDialogue(Console& console) {
  DialogueState state;
  showBannerAndMenu(console);
  readPrintoutFlag(console, state);
  do {
    line(console, "");
    line(console, "FORM MUST BE AX^2 + BX + C");
    readCoefficients(console, state);
    runProblem(console, state);
  } while (wantsAnotherProblem(console));
}

}  // namespace veskar
