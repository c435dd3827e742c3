// SPDX-License-Identifier: MIT
#include "numbers/arith.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "console/runtime.h"
#include "support/raised_error.h"

namespace veskar {
namespace {

// Places of a program, as the arithmetic passes them on to an overflow.
constexpr ErrorSite kSite{0x0318};
constexpr ErrorSite kRoundSite{0x041E};

using test::raisedError;

// Comparing bits tells 0.0 from -0.0, which == takes as equal.
std::uint32_t bitsOf(Single s) { return std::bit_cast<std::uint32_t>(s); }

// The environment is set again before each test of this fixture, so the expected roundings do not
// depend on what an earlier test left in the floating-point unit.
class ArithTest : public ::testing::Test {
 protected:
  void SetUp() override { setArithmeticEnvironment(); }
};

#ifdef VESKAR_X87_EXTENDED
// Whatever the x87 unit was left with (53-bit precision and rounding toward
// zero here, the precision Windows' C library gives 32-bit programs), the
// run's environment is 64 bits, to nearest.
TEST(ArithEnvironment, SetsTheX87UnitTo64BitsAndNearest) {
  unsigned short leftOver = 0x027F | 0x0C00;
  __asm__ __volatile__("fldcw %0" : : "m"(leftOver));
  setArithmeticEnvironment();
  // volatile keeps the compiler from working out the sums itself; they have to be done by the unit
  // under test.
  volatile Extended one = 1.0L;
  volatile Extended small = 0x1p-60L;  // needs 61 bits beside 1
  volatile Extended tiny = 0x1p-70L;   // below the last place: rounds back to 1
  // At 53 bits the first sum would round back to 1, and rounding toward zero would leave the
  // second just below 1, so the two checks cover precision and rounding separately.
  EXPECT_NE(one + small, one);
  EXPECT_EQ(one - tiny, one);
}
#endif

struct StoreCase {
  const char* name;
  Extended value;
  std::optional<Single> stored;  // nullopt: "Overflow"
};

TEST_F(ArithTest, StoreSingleRoundsToNearestEvenAndOverflowsPastTheLargestSingle) {
  const Single largest = std::numeric_limits<Single>::max();
  // The overflow boundary is 2^128 - 2^103, halfway between the largest single, 2^128 - 2^104, and
  // 2^128. The tie goes to the even neighbour, 2^128, which no single can hold, while a value just
  // under it still rounds down to the largest. The case 16777217 + 2^-30 needs 55 bits; if it were
  // cut to 53 first, it would become a tie and go down to 16777216.
  const StoreCase cases[] = {
      {"exact integer", Extended(16777216.0), 16777216.0f},
      {"16777217 ties down to even", Extended(16777217.0), 16777216.0f},
      {"16777219 ties up to even", Extended(16777219.0), 16777220.0f},
      {"counter stops at 2^24", Extended(16777216.0f) + 1.0f, 16777216.0f},
      {"1 + 2^-24 ties to 1", Extended(1.0) + Extended(0x1p-24), 1.0f},
      {"1 + 3 * 2^-24 ties up", Extended(1.0) + Extended(0x1.8p-23), 1.0f + 0x1p-22f},
      {"above a tie rounds up", Extended(16777217.0) + Extended(0x1p-30), 16777218.0f},
      {"negative tie", Extended(-16777217.0), -16777216.0f},
      {"largest single", Extended(static_cast<double>(largest)), largest},
      {"just below the overflow boundary", Extended(0x1.fffffefffffffp127), largest},
      {"2^128 - 2^103 overflows", Extended(0x1.ffffffp127), std::nullopt},
      {"3.4E+38 * 10 overflows", Extended(3.4E+38f) * 10.0f, std::nullopt},
      {"-3.4E+38 * 10 overflows", Extended(-3.4E+38f) * 10.0f, std::nullopt},
      {"1E-45 is the smallest subnormal", Extended(1E-45), 0x1p-149f},
      {"5E-46 becomes 0", Extended(5E-46), 0.0f},
      {"2^-150 ties to 0", Extended(0x1p-150), 0.0f},
      {"1.5 * 2^-149 ties to 2 * 2^-149", Extended(0x1.8p-149), 0x1p-148f},
      {"below 2^-150 underflows silently", Extended(1E-300) * Extended(1E-300), 0.0f},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so finding it afterwards shows that nothing was stored.
    Single stored = -1.0f;
    const std::optional<RunTimeError> error = raisedError([&] { stored = storeSingle(c.value, kSite); });
    if (c.stored) {
      EXPECT_FALSE(error);
      EXPECT_EQ(bitsOf(stored), bitsOf(*c.stored));
    } else {
      // ASSERT leaves the test when there is no error, which keeps the lines below from reading an
      // empty optional.
      ASSERT_TRUE(error);
      EXPECT_EQ(error->number, ErrorNumber::overflow);
      EXPECT_EQ(error->site, kSite);
      EXPECT_EQ(stored, -1.0f);  // the target keeps its value
    }
  }
}

// The middle term q1*p2 + p1*q2: both products exact, the sum rounded to a
// 64-bit significand, then once to a single. 4097 * 4097 = 16785409 lies
// halfway between two singles, so a small second product decides.
TEST_F(ArithTest, MiddleTermRoundsItsSumAtSixtyFourBitsBeforeTheStore) {
  struct Case {
    float q1, p1, p2, q2;
    Single stored;
  };
  // The neighbours of 16785409 are 16785408 and 16785410, and the tie goes to the first. Adding
  // 2^-35 needs 60 bits, so it survives and tips the result up; adding 2^-50 would need 75 and is
  // lost. A negative second product tips it down.
  const Case cases[] = {
      {4097.0f, 0x1p-20f, 4097.0f, 0x1p-15f, 16785410.0f},  // 2^-35 survives 64 bits (not 53)
      {4097.0f, 0x1p-25f, 4097.0f, 0x1p-25f, 16785408.0f},  // 2^-50 does not: the tie goes to even
      {4097.0f, -0x1p-20f, 4097.0f, 0x1p-15f, 16785408.0f},
      {3.0f, 2.0f, 1.0f, 1.0f, 5.0f},
  };
  for (const Case& c : cases) {
    // One factor of each product is widened first, as a product of two singles might otherwise be
    // rounded to a single before the sum.
    const Single middle = storeSingle(Extended(c.q1) * c.p2 + Extended(c.p1) * c.q2, kSite);
    EXPECT_EQ(middle, c.stored) << c.p1 << " " << c.q2;
  }
}

TEST_F(ArithTest, StoredThirdTimesThreeIsOne) {
  // The stored third is 11184811 * 2^-25, slightly too large. Three times that is 1 + 2^-25, less
  // than half a step above 1, so the second store brings it back to 1.
  const Single third = storeSingle(Extended(1.0f) / 3.0f, kSite);
  const Single product = storeSingle(Extended(third) * 3.0f, kSite);
  EXPECT_EQ(compare(product, 1.0f), 0);
  EXPECT_NE(compare(Extended(third) * 3.0f, 1.0f), 0);  // unstored, the product is not 1
}

struct IntCase {
  Extended value;
  std::optional<std::int32_t> rounded;  // nullopt: "Overflow"
};

// The callback must pass kRoundSite, which is checked on overflow. 12345 is in neither table of
// expected results, so it shows that a raised error left the target alone.
void expectRounding(const IntCase& c, const std::function<std::int32_t(Extended)>& round) {
  std::int32_t result = 12345;
  const std::optional<RunTimeError> error = raisedError([&] { result = round(c.value); });
  if (c.rounded) {
    EXPECT_FALSE(error);
    EXPECT_EQ(result, *c.rounded);
  } else {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, ErrorNumber::overflow);
    EXPECT_EQ(error->site, kRoundSite);
    EXPECT_EQ(result, 12345);
  }
}

TEST_F(ArithTest, RoundToInt32TiesToEvenWithinTheInt32Range) {
  // The range applies to the rounded value: -2147483648.5 ties to the even -2147483648 and fits,
  // while 2147483647.5 ties to 2^31 and does not. 2147483520 and -2147483904 are the singles next
  // to the limits, on the inner side above and the outer side below.
  const IntCase cases[] = {
      {Extended(2.5), 2},
      {Extended(3.5), 4},
      {Extended(-2.5), -2},
      {Extended(-0.5), 0},
      {Extended(0.5), 0},
      {Extended(1.5), 2},
      {Extended(-1.5), -2},
      {Extended(2.5000001), 3},
      {Extended(2147483520.0f), 2147483520},
      {Extended(2147483648.0f), std::nullopt},
      {Extended(-2147483648.0f), std::numeric_limits<std::int32_t>::min()},
      {Extended(-2147483904.0f), std::nullopt},
      {Extended(2147483647.0), 2147483647},
      {Extended(2147483646.5), 2147483646},
      {Extended(2147483647.5), std::nullopt},  // ties to 2^31
      {Extended(-2147483648.5), std::numeric_limits<std::int32_t>::min()},
      {Extended(-2147483649.5), std::nullopt},
      {Extended(3.4E+38f), std::nullopt},
  };
  for (const IntCase& c : cases) {
    // Rounded to double for the label only; the call below gets the value as held.
    SCOPED_TRACE(std::to_string(static_cast<double>(detail::roundToDouble(c.value))));
    expectRounding(c, [](Extended x) { return roundToInt32(x, kRoundSite); });
  }
}

TEST_F(ArithTest, RoundToInt16TiesToEvenWithinTheInt16Range) {
  // 32767.5 ties to 32768 and overflows, -32768.5 ties to -32768 and fits, and -32768.6 rounds to
  // -32769. 65536 would become 0 if it were merely cut to 16 bits.
  const IntCase cases[] = {
      {Extended(32767.0), 32767},         {Extended(32767.4), 32767},   {Extended(32767.5), std::nullopt},
      {Extended(32766.5), 32766},         {Extended(-32768.5), -32768}, {Extended(-32768.6), std::nullopt},
      {Extended(-32769.0), std::nullopt}, {Extended(-0.5), 0},          {Extended(65536.0), std::nullopt},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(detail::roundToDouble(c.value))));
    expectRounding(c, [](Extended x) { return roundToInt16(x, kRoundSite); });
  }
}

TEST_F(ArithTest, RemainderHasTheDividendsSign) {
  struct Case {
    std::int32_t dividend, divisor, remainder;
  };
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  // For lowest and -1 the quotient, 2^31, does not fit, and the built-in % is undefined there, yet
  // the remainder has to be 0. With 10, lowest is -214748364 * 10 - 8, hence -8.
  const Case cases[] = {
      {-7, 3, -1}, {7, -3, 1},      {-7, -3, -1},     {7, 3, 1},          {0, 5, 0},
      {10, 10, 0}, {lowest, -1, 0}, {lowest, 10, -8}, {2147483647, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remainderInt32(c.dividend, c.divisor), c.remainder) << c.dividend << " % " << c.divisor;
  }
}

TEST_F(ArithTest, CompareIsExactOnTheValuesAsHeld) {
  struct Case {
    Extended a, b;
    int order;
  };
  const Case cases[] = {
      {Extended(0.0), Extended(-0.0), 0},
      {Extended(-0.0), Extended(0.0), 0},
      {Extended(1.0), Extended(2.0), -1},
      {Extended(2.0), Extended(1.0), 1},
      {Extended(-1.0), Extended(-2.0), 1},
      {Extended(1.0) + Extended(0x1p-60), Extended(1.0), 1},  // beyond single and double precision
      {Extended(100.0f) / 10.0f, Extended(10.0), 0},
      {Extended(99.0f) / 10.0f, Extended(10.0), -1},
  };
  for (const Case& c : cases) {
    const int order = compare(c.a, c.b);
    // Only the sign of compare()'s result is checked, reduced to -1, 0 or 1.
    EXPECT_EQ((order > 0) - (order < 0), c.order);
  }
}

TEST_F(ArithTest, PowerIsExactForWholeExponents) {
  EXPECT_EQ(compare(power(Extended(2.0), Extended(4.0)), Extended(16.0)), 0);
  EXPECT_EQ(storeSingle(power(Extended(2.0), Extended(4.0)) * 6.0f * 6.0f, kSite), 576.0f);
  // 10^18 is 2^18 * 5^18, and 5^18 takes 42 bits, so the literal is exact as a double and equality
  // is a fair demand.
  EXPECT_EQ(compare(power(Extended(10.0), Extended(18.0)), Extended(1E18)), 0);
  EXPECT_EQ(compare(power(Extended(2.0), Extended(-3.0)), Extended(0.125)), 0);
  EXPECT_EQ(compare(power(Extended(7.0), Extended(0.0)), Extended(1.0)), 0);
}

}  // namespace
}  // namespace veskar
