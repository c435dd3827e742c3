// SPDX-License-Identifier: MIT
#include "factoring/bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "factoring/error_sites.h"
#include "support/raised_error.h"
#include "support/search_log.h"

namespace veskar {
namespace {

using test::PaperChannel;

class BoundTest : public ::testing::Test {
 protected:
  void SetUp() override { setArithmeticEnvironment(); }
};

TEST_F(BoundTest, PrintsTheFigureAndRaisesTheProgressSwitchAbove10000) {
  // Each figure equals 16 * factorBound^2, with factorBound = A * C: for A = 3, C = -26 the bound
  // is -78 and the figure 16 * 6084 = 97344. A bound of 25 gives exactly 10000 and leaves the
  // switch alone; 26 is the first whole bound that raises it.
  const struct {
    Single A, C, factorBound;
    const char* line;
    bool raises;
  } rows[] = {
      {1, 6, 6, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  576 ", false},
      {2, -3, -6, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  576 ", false},
      {1, 25, 25, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  10000 ", false},
      {1, 26, 26, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  10816 ", true},
      {1, 1000, 1000, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  1.6E+07 ", true},
      {0.5f, 1, 0.5f, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  4 ", false},
      {0.5f, 3, 1.5f, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  36 ", false},
      {0, 7, 0, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  0 ", false},
      {3, -26, -78, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  97344 ", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.A << ", " << row.C);
    // Starting at 1 as well shows that a small figure leaves a raised switch as it was.
    for (const Single before : {0.0f, 1.0f}) {
      PaperChannel screen;
      Single progressFlag = before;
      const SearchBound bound = searchBound(screen, row.A, row.C, progressFlag);
      EXPECT_EQ(bound.factorBound, row.factorBound);
      EXPECT_EQ(screen.bytes, std::string("\r\n") + row.line + "\r\n");
      // Raised, never lowered.
      EXPECT_EQ(progressFlag, row.raises ? 1.0f : before);
    }
  }
}

// What was printed shows how far the call came: the product A * C is formed before any output, the
// figure after the empty line.
TEST_F(BoundTest, OverflowOfTheProductPrintsNothingAndOfTheFigureOnlyTheEmptyLine) {
  // 1E30 * 1E30 is already too large for a single. A bound of 5E18 fits, but its figure, 16 *
  // 2.5E37 = 4E38, does not; a bound of 2^62 gives exactly 2^128.
  const struct {
    Single A, C;
    ErrorSite site;
    const char* printed;
  } cases[] = {
      {1e30f, 1e30f, site::boundProduct, ""},
      {-1e30f, 1e30f, site::boundProduct, ""},
      {1, 5e18f, site::boundFigure, "\r\n"},
      {-2, 0x1p61f, site::boundFigure, "\r\n"},  // |bound| = 2^62
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.A << ", " << c.C);
    PaperChannel screen;
    Single progressFlag = 0.0f;
    const auto error = test::raisedError([&] { searchBound(screen, c.A, c.C, progressFlag); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, ErrorNumber::overflow);
    EXPECT_EQ(error->site, c.site);
    EXPECT_EQ(screen.bytes, c.printed);
  }
}

// The single below 2^62 is 2^62 - 2^38, whose figure is about 2^128 - 2^105, still under the
// largest single, 2^128 - 2^104. The sign of the bound must not change it.
TEST_F(BoundTest, LargestBoundBelow2To62StillGivesAFigure) {
  const Single below = std::nextafter(0x1p62f, 0.0f);
  const Single figure = maximumProducts(below);
  EXPECT_TRUE(std::isfinite(figure));
  EXPECT_EQ(maximumProducts(-below), figure);
}

}  // namespace
}  // namespace veskar
