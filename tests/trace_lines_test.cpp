// SPDX-License-Identifier: MIT
// The trace pair laid out from kept texts must be, byte for byte, what the
// two print statements lay out; the texts kept for a magnitude must be what
// formatNumber makes for the value itself.
#include "factoring/trace_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/printer.h"
#include "factoring/bound.h"
#include "factoring/error_sites.h"
#include "factoring/report.h"
#include "numbers/number_texts.h"
#include "numbers/numtext.h"
#include "support/raised_error.h"
#include "support/search_log.h"
#include "twins/memory_host.h"
#include "twins/memory_printer.h"

namespace veskar {
namespace {

using test::MemoryHost;
using test::MemoryPrinter;

std::string statementBytes(const Statement& s) {
  std::string out;
  s.layOut(80, 0, out);
  return out;
}

// Values whose texts take every form: fixed and exponent, the longest, the
// smallest subnormal, ties of the 7-digit rounding, and 0.
std::vector<Single> sampleValues() {
  std::vector<Single> v = {0.0f,       1.0f,       6.0f,         0.25f,        1.0f / 3,  1.0f / 30,
                           12.999999f, 10000000.f, 12345665.f,   1.2345675e7f, 9999999.f, 16777216.f,
                           1e-45f,     3.4e38f,    -1.234568e7f, 2147483520.f, 0.5f,      720720.f};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFFu);
  for (int i = 0; i < 400; ++i) v.push_back(std::bit_cast<Single>(bits(rng)));
  return v;
}

TEST(NumberTexts, AreTheTextsOfTheValuesThemselves) {
  setArithmeticEnvironment();
  NumberTexts texts;
  const std::vector<Single> values = sampleValues();
  // Twice over, both signs: the second round takes the kept texts, after
  // the table has grown past its first size.
  for (int round = 0; round < 2; ++round) {
    for (const Single magnitude : values) {
      for (const Single v : {magnitude, -magnitude}) {
        const NumberText t = texts.of(v);
        EXPECT_EQ(std::string(t.text, t.length), formatNumber(v) + " ") << v;
      }
    }
  }
}

Candidate candidateOf(Single p1, Single q1, Single p2, Single q2, Single m) {
  return Candidate{p1, q1, p2, q2, p1 * q1, p2 * q2, m};
}

TEST(TraceLines, AreThoseOfTheirStatements) {
  setArithmeticEnvironment();
  std::vector<Candidate> candidates = {
      candidateOf(1, 1, 2, 3, 5),
      candidateOf(-1, -1, -2, -3, 0),
      // Four 14-column numbers: the longest factor line, 78 characters.
      candidateOf(-1.234568e7f, -1.234568e-7f, -1.234568e7f, -1.234568e-7f, -1.234568e7f),
      candidateOf(720720, 1, 720720, 1, 1.4414e6f),
  };
  std::mt19937 rng(5);
  const std::vector<Single> values = sampleValues();
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  std::bernoulli_distribution negative(0.5);
  auto any = [&] { return negative(rng) ? -values[pick(rng)] : values[pick(rng)]; };
  for (int i = 0; i < 2000; ++i) {
    // A row's first factor and a problem's coefficients stay, as in a search.
    const Single p1 = i % 50 == 0 ? any() : candidates.back().P1;
    candidates.push_back(Candidate{p1, any(), any(), any(), i < 1000 ? 6.0f : any(), any(), any()});
  }
  TraceLines trace;
  NumberTexts texts;
  for (const Candidate& k : candidates) {
    std::string out = "before";
    const std::size_t first = trace.layOut(k, texts, out);
    // The statements' texts made afresh, not those the trace has kept.
    NumberTexts fresh;
    const std::string product = statementBytes(productLine(k, fresh));
    const std::string factors = statementBytes(traceFactorLine(k, fresh));
    EXPECT_EQ(out, "before" + product + factors) << test::describe(k);
    EXPECT_EQ(first, product.size());
  }
}

// The report on the program's own printer channel: the laid-out pair goes to
// the paper as the statements would, and a failure keeps its statement's site.
TEST(TraceLines, EchoedByThePrinterChannelWithTheirSites) {
  setArithmeticEnvironment();
  auto run = [](MemoryPrinter& device, std::string& screen) {
    MemoryHost host;
    PrinterChannel printer(device);
    Console console(host, printer);
    const auto error = test::raisedError([&] {
      SearchReport report(console, 2.0f);
      const SearchProblem p{1, 2, 3, boundProduct(1, 3), 0.0f};
      if (!factorSearch(p, report).found) report.prime(p.A, p.B, p.C);
    });
    screen = host.out;
    return error;
  };
  MemoryPrinter whole;
  std::string screen;
  ASSERT_FALSE(run(whole, screen).has_value());
  EXPECT_EQ(whole.paper, screen);
  // One write per statement: 16 trace lines and the prime line's three.
  EXPECT_EQ(whole.writes, 19);
  const std::size_t firstPair = screen.find("\r\n") + 2;
  const std::size_t secondPair = screen.find("\r\n", firstPair) + 2;
  const struct {
    std::size_t failAt;
    ErrorSite site;
  } failures[] = {{2, site::echoTraceProduct},
                  {firstPair + 3, site::echoTraceFactors},
                  {secondPair + 1, site::echoTraceProduct}};
  for (const auto& f : failures) {
    MemoryPrinter device;
    device.failFrom(f.failAt, PrinterCondition::outOfPaper);
    const auto error = run(device, screen);
    ASSERT_TRUE(error.has_value()) << f.failAt;
    EXPECT_EQ(error->number, ErrorNumber::outOfPaper);
    EXPECT_EQ(error->site, f.site) << f.failAt;
    EXPECT_EQ(device.paper, whole.paper.substr(0, f.failAt));
  }
}

TEST(PrinterChannel, TakesALaidOutPairOnlyWhenOpenAtALineStart) {
  MemoryPrinter device;
  PrinterChannel printer(device);
  // Not yet open: the statements themselves open it.
  EXPECT_FALSE(printer.echoLaidOutPair("AB\r\n", site::echoTraceProduct, "CD\r\n", site::echoTraceFactors));
  EXPECT_EQ(device.opens, 0);
  printer.echo(Statement().text("AB").end(), site::echoTraceProduct);
  EXPECT_TRUE(printer.echoLaidOutPair("CD\r\n", site::echoTraceProduct, "EF\r\n", site::echoTraceFactors));
  EXPECT_EQ(device.paper, "AB\r\nCD\r\nEF\r\n");
  // In the middle of a line the statements' own layout decides.
  printer.echo(Statement().text("GH"), site::echoTraceProduct);
  EXPECT_FALSE(printer.echoLaidOutPair("IJ\r\n", site::echoTraceProduct, "KL\r\n", site::echoTraceFactors));
  EXPECT_EQ(device.paper, "AB\r\nCD\r\nEF\r\nGH");
}

}  // namespace
}  // namespace veskar
