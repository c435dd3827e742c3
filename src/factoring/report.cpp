// SPDX-License-Identifier: MIT
#include "factoring/report.h"

#include "console/console.h"
#include "factoring/error_sites.h"

namespace veskar {
namespace {

constexpr std::string_view kBoxEdge = "*******************************";
constexpr std::string_view kBoxTitle = "*         ANSWER FOR          *";
constexpr std::string_view kFactorsEdge = "***********";
constexpr std::string_view kFactorsTitle = "* FACTORS *";

bool echoesOn(Single printoutFlag) { return compare(printoutFlag, 2.0f) == 0; }

Statement textLine(std::string_view text) { return Statement().text(text).end(); }

void show(Console& console, const Statement& statement) { console.screen.print(statement); }

// The screen line comes first where both can be seen in one place: a
// printer that is the terminal itself. Elsewhere the order of two
// destinations cannot be seen, and a flush per statement would double the
// writes of a long trace.
void beforeEcho(Console& console) {
  if (console.host.outputIsConsole()) console.host.flushOut();
}

void echo(Console& console, const Statement& statement, ErrorSite site) {
  beforeEcho(console);
  console.printer.echo(statement, site);
}

Statement factors(std::string_view opening, const Candidate& k, NumberTexts& texts) {
  return Statement()
      .text(opening)
      .number(texts.of(k.P1))
      .text("X")
      .text(signText(k.P2))
      .number(texts.of(k.P2))
      .text(")  (")
      .number(texts.of(k.Q1))
      .text("X")
      .text(signText(k.Q2))
      .number(texts.of(k.Q2))
      .text(")")
      .end();
}

}  // namespace

bool tracesOn(Single printoutFlag) { return compare(printoutFlag, 1.0f) >= 0; }

std::string_view signText(Single value) { return compare(value, 0.0f) > 0 ? " +" : "  "; }

Statement productLine(const Candidate& k, NumberTexts& texts) {
  return Statement()
      .number(texts.of(k.productA))
      .text("X^2")
      .text(signText(k.middleTerm))
      .number(texts.of(k.middleTerm))
      .text("X")
      .text(signText(k.productC))
      .number(texts.of(k.productC))
      .end();
}

Statement factorLine(const Candidate& k, NumberTexts& texts) { return factors("(", k, texts); }

Statement traceFactorLine(const Candidate& k, NumberTexts& texts) { return factors(" FACTORS: (", k, texts); }

Statement primeLine(Single A, Single B, Single C, NumberTexts& texts) {
  return Statement()
      .number(texts.of(A))
      .text("X^2 + ")
      .number(texts.of(B))
      .text("X + ")
      .number(texts.of(C))
      .text(" IS PRIME")
      .end();
}

void SearchReport::progressLine(Single checkedCount) {
  // Lines of a long search, laid out without the statement's fit rule where
  // none can apply.
  if (console_.screen.column() != 0) {
    show(console_, veskar::progressLine(checkedCount));
    return;
  }
  line_.clear();
  appendProgressLine(checkedCount, line_);
  console_.screen.writeLines(line_);
}

void SearchReport::rejected(const Candidate& candidate) {
  if (!tracesOn(printoutFlag_)) return;
  if (console_.screen.column() == 0) {
    // Laid out once for both channels, the texts made once per problem.
    pair_.clear();
    const std::size_t first = trace_.layOut(candidate, texts_, pair_);
    console_.screen.writeLines(pair_);
    if (echoesOn(printoutFlag_)) {
      // As laid out where the printer can take the layout, else the
      // statements themselves.
      const std::string_view pair(pair_);
      beforeEcho(console_);
      if (!console_.printer.echoLaidOutPair(pair.substr(0, first), site::echoTraceProduct, pair.substr(first),
                                            site::echoTraceFactors)) {
        console_.printer.echo(productLine(candidate, texts_), site::echoTraceProduct);
        console_.printer.echo(traceFactorLine(candidate, texts_), site::echoTraceFactors);
      }
    }
    return;
  }
  const Statement product = productLine(candidate, texts_);
  const Statement factors = traceFactorLine(candidate, texts_);
  show(console_, product);
  show(console_, factors);
  if (echoesOn(printoutFlag_)) {
    echo(console_, product, site::echoTraceProduct);
    echo(console_, factors, site::echoTraceFactors);
  }
}

void SearchReport::answer(const Candidate& candidate) {
  const Statement box[] = {textLine(kBoxEdge), textLine(kBoxTitle), textLine(kBoxEdge)};
  const Statement lines[] = {productLine(candidate, texts_), textLine(kFactorsEdge), textLine(kFactorsTitle),
                             textLine(kFactorsEdge), factorLine(candidate, texts_)};
  show(console_, Statement().end());
  if (!echoesOn(printoutFlag_)) {
    console_.screen.print(box);
    console_.screen.print(lines);
    return;
  }
  // Each line of the box goes to the printer as it is shown; the answer's
  // lines after all of them are shown.
  constexpr ErrorSite boxSites[] = {site::echoBoxTop, site::echoBoxTitle, site::echoBoxBottom};
  for (std::size_t i = 0; i < std::size(box); ++i) {
    show(console_, box[i]);
    echo(console_, box[i], boxSites[i]);
  }
  console_.screen.print(lines);
  constexpr ErrorSite lineSites[] = {site::echoProduct, site::echoFactorsTop, site::echoFactorsTitle,
                                     site::echoFactorsBottom, site::echoFactors};
  for (std::size_t i = 0; i < std::size(lines); ++i) echo(console_, lines[i], lineSites[i]);
}

void SearchReport::prime(Single A, Single B, Single C) {
  const Statement prime = primeLine(A, B, C, texts_);
  show(console_, Statement().end());
  show(console_, prime);
  show(console_, Statement().end());
  if (echoesOn(printoutFlag_)) {
    echo(console_, Statement().end(), site::echoPrimeBefore);
    echo(console_, prime, site::echoPrime);
    echo(console_, Statement().end(), site::echoPrimeAfter);
  }
}

}  // namespace veskar
