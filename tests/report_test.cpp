// SPDX-License-Identifier: MIT
#include "factoring/report.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "factoring/bound.h"
#include "factoring/error_sites.h"
#include "factoring/search.h"
#include "support/raised_error.h"
#include "support/search_log.h"
#include "twins/memory_host.h"

namespace veskar {
namespace {

using test::MemoryHost;
using test::PaperChannel;
using test::RecordingPrinter;

// Ends each text with CR LF, the last one too, so an empty string stands for an empty line.
std::string lines(std::initializer_list<const char*> texts) {
  std::string joined;
  for (const char* t : texts) joined += std::string(t) + "\r\n";
  return joined;
}

std::string printed(const Statement& statement) {
  PaperChannel channel;
  statement.printOn(channel);
  return channel.bytes;
}

// The first entry is the empty line above the box. It goes to the screen but not to the paper,
// which is why the paper's expected text starts at the second entry.
const char* const kAnswerBox[] = {"", "*******************************", "*         ANSWER FOR          *",
                                  "*******************************"};

// A console whose screen and printer keep what they receive.
struct Fixture {
  // The order of these members matters: the printer takes the address of the host's output and the
  // console is built on both, and members are initialised in the order of declaration. With that
  // address the printer can note how much of the screen was written at each echo.
  MemoryHost host;
  RecordingPrinter printer{&host.out};
  Console console{host, printer};

  // One problem's search and answer, as the dialogue runs them.
  void solve(Single A, Single B, Single C, Single printoutFlag, Single progressFlag = 0.0f) {
    // The report is the search's event sink, so trace and progress lines appear while the search
    // runs. The answer or the prime line follows once its outcome is known.
    SearchReport report(console, printoutFlag);
    const SearchState state = factorSearch({A, B, C, boundProduct(A, C), progressFlag}, report);
    if (state.found) {
      report.answer(state.candidate);
    } else {
      report.prime(A, B, C);
    }
  }
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { setArithmeticEnvironment(); }
};

TEST_F(ReportTest, AnswerBoxWithProductAndFactorLines) {
  Fixture f;
  // The fields are P1, Q1, P2, Q2, the two products and the middle term, here 1 * 3 + 2 * 1 = 5.
  // With flag 0 nothing may reach the printer.
  SearchReport(f.console, 0.0f).answer(Candidate{1, 1, 2, 3, 1, 6, 5});
  EXPECT_EQ(f.host.out, lines({"", "*******************************", "*         ANSWER FOR          *",
                               "*******************************", " 1 X^2 + 5 X + 6 ", "***********",
                               "* FACTORS *", "***********", "( 1 X + 2 )  ( 1 X + 3 )"}));
  EXPECT_TRUE(f.printer.sites.empty());
}

TEST_F(ReportTest, ProductAndFactorLinesCarryTheSignTexts) {
  // A positive term is joined by a blank and a plus, any other by two blanks; the number then
  // brings its own leading blank or minus. The row with 10000001 shows the middle term cut to
  // seven digits, so it prints like the product beside it.
  const struct {
    Candidate candidate;  // P1, Q1, P2, Q2, productA, productC, middleTerm
    const char* product;
    const char* factors;
  } rows[] = {
      {{1, -1, 2, -3, -1, -6, -5}, "-1 X^2  -5 X  -6 ", "( 1 X + 2 )  (-1 X  -3 )"},
      {{1, 3, -3, -1, 3, 3, -10}, " 3 X^2  -10 X + 3 ", "( 1 X  -3 )  ( 3 X  -1 )"},
      {{1, 1, 1, 1e7f, 1, 1e7f, 10000001}, " 1 X^2 + 1E+07 X + 1E+07 ", "( 1 X + 1 )  ( 1 X + 1E+07 )"},
      // zero, negative zero included, takes the two blanks and its own blank
      {{1, 1, 1, -1, 1, -1, 0}, " 1 X^2   0 X  -1 ", "( 1 X + 1 )  ( 1 X  -1 )"},
      {{-1, -1, -0.0f, 6, 1, -0.0f, -6}, " 1 X^2  -6 X   0 ", "(-1 X   0 )  (-1 X + 6 )"},
  };
  NumberTexts texts;  // one for all rows: a text met again is the one kept
  for (const auto& row : rows) {
    EXPECT_EQ(printed(productLine(row.candidate, texts)), std::string(row.product) + "\r\n");
    EXPECT_EQ(printed(factorLine(row.candidate, texts)), std::string(row.factors) + "\r\n");
  }
  // The trace form is the same pair of factors behind a fixed heading.
  EXPECT_EQ(printed(traceFactorLine({-1, -1, 1, 6, 1, 6, -7}, texts)),
            " FACTORS: (-1 X + 1 )  (-1 X + 6 )\r\n");
}

TEST_F(ReportTest, PrimeLineBetweenTwoEmptyLines) {
  // The prime line has fixed plus signs, so a negative coefficient appears as + -5, unlike in the
  // product line. prime() prints the coefficients it is given and doesn't test them: 1, 0, -1 has
  // factors, yet the line is printed. That decision belongs to the search.
  const struct {
    Single A, B, C;
    const char* line;
  } rows[] = {
      {1, 2, 3, " 1 X^2 +  2 X +  3  IS PRIME"},
      {1, -5, 7, " 1 X^2 + -5 X +  7  IS PRIME"},
      {1, 5, 0, " 1 X^2 +  5 X +  0  IS PRIME"},
      {1, 0, -1, " 1 X^2 +  0 X + -1  IS PRIME"},
  };
  for (const auto& row : rows) {
    Fixture f;
    SearchReport(f.console, 1.0f).prime(row.A, row.B, row.C);
    EXPECT_EQ(f.host.out, lines({"", row.line, ""}));
  }
}

// 1, -5, 6: five rejected candidates, then (1 X - 2)(1 X - 3).
const char* const kTraceOfOneMinusFiveSix[] = {" 1 X^2 + 7 X + 6 ", " FACTORS: ( 1 X + 1 )  ( 1 X + 6 )",
                                               " 1 X^2  -7 X + 6 ", " FACTORS: ( 1 X  -1 )  ( 1 X  -6 )",
                                               " 1 X^2  -7 X + 6 ", " FACTORS: (-1 X + 1 )  (-1 X + 6 )",
                                               " 1 X^2 + 7 X + 6 ", " FACTORS: (-1 X  -1 )  (-1 X  -6 )",
                                               " 1 X^2 + 5 X + 6 ", " FACTORS: ( 1 X + 2 )  ( 1 X + 3 )"};
const char* const kAnswerOfOneMinusFiveSix[] = {" 1 X^2  -5 X + 6 ", "***********", "* FACTORS *",
                                                "***********", "( 1 X  -2 )  ( 1 X  -3 )"};

// Puts several blocks of texts together in order, with the same line ends as lines(), so that
// screen and paper can be built from shared parts.
std::string joined(std::initializer_list<std::span<const char* const>> parts) {
  std::string text;
  for (const auto& part : parts) {
    for (const char* t : part) text += std::string(t) + "\r\n";
  }
  return text;
}

TEST_F(ReportTest, TraceOnScreenFromFlagOneAndEchoOnlyAtFlagTwo) {
  const std::string answerScreen = joined({kAnswerBox, kAnswerOfOneMinusFiveSix});
  const std::string answerPaper = joined({std::span(kAnswerBox).subspan(1), kAnswerOfOneMinusFiveSix});
  const std::string trace = joined({kTraceOfOneMinusFiveSix});
  // The fractional flags show that the flag is compared and not rounded: 0.5 is still below the
  // trace's threshold of 1, and 1.5 traces without reaching the echo's threshold of 2.
  const struct {
    Single flag;
    bool traced;
    bool echoed;
  } rows[] = {
      {0, false, false}, {0.5f, false, false}, {1, true, false}, {1.5f, true, false}, {2, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flag);
    // A new fixture for each row, as screen and paper keep everything they receive.
    Fixture f;
    f.solve(1, -5, 6, row.flag);
    EXPECT_EQ(f.host.out, (row.traced ? trace : "") + answerScreen);
    EXPECT_EQ(f.printer.paper.bytes, row.echoed ? trace + answerPaper : "");
  }
}

TEST_F(ReportTest, EchoFollowsItsScreenStatements) {
  Fixture f;
  f.solve(1, -5, 6, 2.0f);
  // Each echo, with the screen line written last before it.
  std::vector<std::pair<ErrorSite, std::string>> echoes;
  for (std::size_t i = 0; i < f.printer.sites.size(); ++i) {
    // Cuts the screen back to what had been written when this echo was made.
    const std::string screen = f.host.out.substr(0, f.printer.screenWritten[i]);
    const std::size_t end = screen.rfind("\r\n");
    // The line wanted lies between the last two line ends. With AB and CD each followed by CR LF,
    // end is 6 and start is 2, so the text begins at 4 and is 2 long: CD.
    const std::size_t start = screen.rfind("\r\n", end - 1);
    echoes.emplace_back(f.printer.sites[i],
                        screen.substr(start == std::string::npos ? 0 : start + 2, end - start - 2));
  }
  std::vector<std::pair<ErrorSite, std::string>> expected;
  // The ten trace texts are five pairs. Both echoes of a pair expect its second text, because both
  // screen lines are written before the first of them is echoed.
  for (int i = 0; i < 10; i += 2) {
    expected.emplace_back(site::echoTraceProduct, kTraceOfOneMinusFiveSix[i + 1]);
    expected.emplace_back(site::echoTraceFactors, kTraceOfOneMinusFiveSix[i + 1]);
  }
  // The box is echoed line by line, each right after its own screen line.
  expected.emplace_back(site::echoBoxTop, kAnswerBox[1]);
  expected.emplace_back(site::echoBoxTitle, kAnswerBox[2]);
  expected.emplace_back(site::echoBoxBottom, kAnswerBox[3]);
  // These five echoes come after the whole block is on the screen, so the factor line is the last
  // one written before each of them.
  for (const ErrorSite site : {site::echoProduct, site::echoFactorsTop, site::echoFactorsTitle,
                               site::echoFactorsBottom, site::echoFactors}) {
    expected.emplace_back(site, kAnswerOfOneMinusFiveSix[4]);
  }
  EXPECT_EQ(echoes, expected);
}

TEST_F(ReportTest, PrimeEchoedWithItsEmptyLinesAfterTheScreen) {
  Fixture f;
  f.solve(1, 2, 3, 2.0f);
  // F1 can only be 1 and F2 is 1 or 3, and each pair is traced with four sign choices, which gives
  // eight rejected candidates. Their middle terms are 4 or -4, never 2, so the search ends without
  // an answer.
  const std::string trace =
      lines({" 1 X^2 + 4 X + 3 ", " FACTORS: ( 1 X + 1 )  ( 1 X + 3 )", " 1 X^2  -4 X + 3 ",
             " FACTORS: ( 1 X  -1 )  ( 1 X  -3 )", " 1 X^2  -4 X + 3 ", " FACTORS: (-1 X + 1 )  (-1 X + 3 )",
             " 1 X^2 + 4 X + 3 ", " FACTORS: (-1 X  -1 )  (-1 X  -3 )", " 1 X^2 + 4 X + 3 ",
             " FACTORS: ( 1 X + 3 )  ( 1 X + 1 )", " 1 X^2  -4 X + 3 ", " FACTORS: ( 1 X  -3 )  ( 1 X  -1 )",
             " 1 X^2  -4 X + 3 ", " FACTORS: (-1 X + 3 )  (-1 X + 1 )", " 1 X^2 + 4 X + 3 ",
             " FACTORS: (-1 X  -3 )  (-1 X  -1 )"});
  const std::string prime = lines({"", " 1 X^2 +  2 X +  3  IS PRIME", ""});
  EXPECT_EQ(f.host.out, trace + prime);
  EXPECT_EQ(f.printer.paper.bytes, trace + prime);
  // Two echoes for each of the eight candidates, then three for the prime line with its empty
  // lines. The size is asserted before the entries past 16 are read.
  ASSERT_EQ(f.printer.sites.size(), 16u + 3u);
  EXPECT_EQ(f.printer.sites[16], site::echoPrimeBefore);
  EXPECT_EQ(f.printer.sites[17], site::echoPrime);
  EXPECT_EQ(f.printer.sites[18], site::echoPrimeAfter);
  // At the first of the three prime echoes the screen already holds its complete final text.
  EXPECT_EQ(f.printer.screenWritten[16], f.host.out.size());
}

TEST_F(ReportTest, ProgressLinesStayOnTheScreen) {
  Fixture f;
  // Printout flag 2 echoes everything else, so a progress line on the paper would show here. The
  // count takes in combinations that are never traced, which is how it reaches 10 after just two
  // traced candidates.
  f.solve(6, 13, 6, 2.0f, 1.0f);
  EXPECT_NE(f.host.out.find(" 10  PRODUCTS CHECKED SO FAR\r\n"), std::string::npos);
  EXPECT_EQ(f.printer.paper.bytes.find("PRODUCTS CHECKED"), std::string::npos);
  // The line for 10 falls between the second and third trace pairs.
  const std::size_t second = f.host.out.find(" FACTORS: ( 1 X  -1 )  ( 6 X  -6 )\r\n");
  const std::size_t ten = f.host.out.find(" 10  PRODUCTS CHECKED SO FAR\r\n");
  const std::size_t third = f.host.out.find(" FACTORS: (-1 X + 1 )  (-6 X + 6 )\r\n");
  EXPECT_LT(second, ten);
  EXPECT_LT(ten, third);
}

}  // namespace
}  // namespace veskar
