// SPDX-License-Identifier: MIT
#include "factoring/divisors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veskar {
namespace {

// Checks divisor lists and candidate sequences against plain trial division and known counts.
// byTrial tries each d from 1 up to the smaller of limit and magnitude, so its list ascends and
// the vector comparisons check order as well as content. Small magnitudes are swept up to 2000,
// while the larger ones are picked for their factors.
std::vector<std::uint32_t> byTrial(std::uint32_t magnitude, std::uint32_t limit) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t d = 1; d <= limit && d <= magnitude; ++d) {
    if (magnitude % d == 0) found.push_back(d);
  }
  return found;
}

TEST(DivisorsTest, SmallMagnitudesAgreeWithTrialDivision) {
  for (std::uint32_t n = 1; n <= 2000; ++n) {
    // For n = 1, n / 2 is 0 and the expected list is empty; n + 5 puts the limit above the number
    // itself.
    for (const std::uint32_t limit : {1u, 2u, 7u, 60u, n / 2, n, n + 5}) {
      ASSERT_EQ(divisorsUpTo(n, limit), byTrial(n, limit)) << n << " up to " << limit;
    }
  }
}

TEST(DivisorsTest, LargeMagnitudes) {
  // 2^31 (the magnitude of the lowest 32-bit integer), the largest 32-bit
  // prime, the largest prime square within 2^31, and numbers with many
  // divisors.
  EXPECT_EQ(divisorsUpTo(2147483648u, 4000000000u).size(), 32u);
  EXPECT_EQ(divisorsUpTo(2147483647u, 16777216u), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(divisorsUpTo(2147483647u, 2147483647u), (std::vector<std::uint32_t>{1, 2147483647u}));
  EXPECT_EQ(divisorsUpTo(46337u * 46337u, 3000000000u),
            (std::vector<std::uint32_t>{1, 46337u, 46337u * 46337u}));
  const std::vector<std::uint32_t> many = divisorsUpTo(735134400u, 16777216u);
  EXPECT_EQ(many, byTrial(735134400u, 16777216u));
  // 720720 is 2^4 * 3^2 * 5 * 7 * 11 * 13, which gives 5 * 3 * 2 * 2 * 2 * 2 = 240 divisors, all
  // below the limit.
  EXPECT_EQ(divisorsUpTo(720720u, 16576560u).size(), 240u);
}

TEST(DivisorsTest, PassingCandidatesOfZeroAreEveryValue) {
  const PassingCandidates every(0, 5);
  ASSERT_EQ(every.size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(every[i], i + 1);
  const PassingCandidates negative(-12, 5);
  ASSERT_EQ(negative.size(), 4u);
  EXPECT_EQ(negative[3], 4u);
  // Written as a subtraction because 2147483648 does not fit in a 32-bit int. The divisors up to
  // 16777216 = 2^24 are 2^0 to 2^24, hence 25.
  const PassingCandidates lowest(-2147483647 - 1, 16777216);
  EXPECT_EQ(lowest.size(), 25u);
}

}  // namespace
}  // namespace veskar
