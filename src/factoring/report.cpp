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

// A statement of one line already laid out from column 0; the statement
// itself where the printer cannot take the layout.
template <class MakeStatement>
void echoLine(Console& console, std::string_view line, ErrorSite site, MakeStatement make) {
  beforeEcho(console);
  if (!console.printer.echoLaidOut(line, site)) console.printer.echo(make(), site);
}

Statement factors(std::string_view opening, const Candidate& k) {
  return Statement()
      .text(opening)
      .number(k.P1)
      .text("X")
      .text(signText(k.P2))
      .number(k.P2)
      .text(")  (")
      .number(k.Q1)
      .text("X")
      .text(signText(k.Q2))
      .number(k.Q2)
      .text(")")
      .end();
}

}  // namespace

bool tracesOn(Single printoutFlag) { return compare(printoutFlag, 1.0f) >= 0; }

std::string_view signText(Single value) { return compare(value, 0.0f) > 0 ? " +" : "  "; }

Statement productLine(const Candidate& k) {
  return Statement()
      .number(k.productA)
      .text("X^2")
      .text(signText(k.middleTerm))
      .number(k.middleTerm)
      .text("X")
      .text(signText(k.productC))
      .number(k.productC)
      .end();
}

Statement factorLine(const Candidate& k) { return factors("(", k); }

Statement traceFactorLine(const Candidate& k) { return factors(" FACTORS: (", k); }

Statement primeLine(Single A, Single B, Single C) {
  return Statement().number(A).text("X^2 + ").number(B).text("X + ").number(C).text(" IS PRIME").end();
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
    const std::size_t first = trace_.layOut(candidate, pair_);
    console_.screen.writeLines(pair_);
    if (echoesOn(printoutFlag_)) {
      const std::string_view pair(pair_);
      echoLine(console_, pair.substr(0, first), site::echoTraceProduct,
               [&] { return productLine(candidate); });
      echoLine(console_, pair.substr(first), site::echoTraceFactors,
               [&] { return traceFactorLine(candidate); });
    }
    return;
  }
  const Statement product = productLine(candidate);
  const Statement factors = traceFactorLine(candidate);
  show(console_, product);
  show(console_, factors);
  if (echoesOn(printoutFlag_)) {
    echo(console_, product, site::echoTraceProduct);
    echo(console_, factors, site::echoTraceFactors);
  }
}

void printAnswer(Console& console, Single printoutFlag, const Candidate& candidate) {
  const bool echoes = echoesOn(printoutFlag);
  show(console, Statement().end());
  const struct {
    std::string_view text;
    ErrorSite site;
  } box[] = {{kBoxEdge, site::echoBoxTop}, {kBoxTitle, site::echoBoxTitle}, {kBoxEdge, site::echoBoxBottom}};
  for (const auto& line : box) {
    show(console, textLine(line.text));
    if (echoes) echo(console, textLine(line.text), line.site);
  }
  const Statement product = productLine(candidate);
  const Statement factors = factorLine(candidate);
  show(console, product);
  show(console, textLine(kFactorsEdge));
  show(console, textLine(kFactorsTitle));
  show(console, textLine(kFactorsEdge));
  show(console, factors);
  if (echoes) {
    echo(console, product, site::echoProduct);
    echo(console, textLine(kFactorsEdge), site::echoFactorsTop);
    echo(console, textLine(kFactorsTitle), site::echoFactorsTitle);
    echo(console, textLine(kFactorsEdge), site::echoFactorsBottom);
    echo(console, factors, site::echoFactors);
  }
}

void printPrime(Console& console, Single printoutFlag, Single A, Single B, Single C) {
  const Statement prime = primeLine(A, B, C);
  show(console, Statement().end());
  show(console, prime);
  show(console, Statement().end());
  if (echoesOn(printoutFlag)) {
    echo(console, Statement().end(), site::echoPrimeBefore);
    echo(console, prime, site::echoPrime);
    echo(console, Statement().end(), site::echoPrimeAfter);
  }
}

}  // namespace veskar
