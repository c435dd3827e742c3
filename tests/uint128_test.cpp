// SPDX-License-Identifier: MIT
// UInt128 against the compiler's own 128-bit integer where there is one, and
// division against its defining identity everywhere.
#include "numbers/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace veskar {
namespace {

// Operands that sit at the carries and borrows between the halves and at the
// corrections of the quotient digit estimate, then random ones.
std::vector<std::uint64_t> interestingWords() {
  std::vector<std::uint64_t> words = {0,
                                      1,
                                      2,
                                      3,
                                      5,
                                      10,
                                      0xFFFF'FFFFu,
                                      0x1'0000'0000u,
                                      0x1'0000'0001u,
                                      0x7FFF'FFFF'FFFF'FFFFu,
                                      0x8000'0000'0000'0000u,
                                      0x8000'0000'0000'0001u,
                                      0xFFFF'FFFF'0000'0000u,
                                      0xFFFF'FFFF'FFFF'FFFEu,
                                      0xFFFF'FFFF'FFFF'FFFFu,
                                      10'000'000'000'000'000'000u,
                                      0x8000'0000'FFFF'FFFFu,
                                      0x8000'0001'0000'0000u};
  // The fixed seed makes every run draw the same operands, so a failure can be repeated.
  std::mt19937_64 random(20261224);
  for (int i = 0; i < 40; ++i) words.push_back(random());
  // Shifts of 0 to 63 spread the bit lengths, since plain 64-bit draws are rarely small. A draw
  // may come out as 0, as the list above also holds, so callers that divide must skip it.
  for (int i = 0; i < 20; ++i) words.push_back(random() >> (random() % 64));
  return words;
}

TEST(UInt128, DivisionMeetsItsIdentity) {
  const auto words = interestingWords();
  for (std::uint64_t high : words) {
    for (std::uint64_t low : words) {
      for (std::uint64_t d : words) {
        if (d == 0) continue;
        // high may be d or more, so the quotient can need both words: {5, 0} / 2 gives q = {2,
        // 2^63} and r = 0.
        const UInt128 n{high, low};
        const auto [q, r] = UInt128::divide(n, d);
        ASSERT_LT(r, d) << high << ":" << low << " / " << d;
        // q * d + r == n, with no wrap: q * d must not pass n.
        ASSERT_EQ(q * d + r, n) << high << ":" << low << " / " << d;
        // The identity alone holds modulo 2^128: for n = 0 and d = 2, a wrong q = {2^63, 0} would
        // wrap to 0 and pass it, but its high word exceeds 0 and fails here.
        ASSERT_LE(q.high(), high);
      }
    }
  }
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Native;

// Widened before the shift, as shifting a 64-bit word by 64 is undefined.
Native native(UInt128 x) { return (Native{x.high()} << 64) | x.low(); }

TEST(UInt128, AgreesWithTheNativeType) {
  const auto words = interestingWords();
  for (std::uint64_t a : words) {
    for (std::uint64_t b : words) {
      EXPECT_EQ(native(UInt128::product(a, b)), Native{a} * b) << a << " * " << b;
      const UInt128 x{a, b};
      // The halves swapped: where a < b, x - y goes below zero, and both types must wrap modulo
      // 2^128 alike.
      const UInt128 y{b, a};
      const Native nx = native(x);
      const Native ny = native(y);
      EXPECT_EQ(native(x + y), nx + ny);
      EXPECT_EQ(native(x - y), nx - ny);
      EXPECT_EQ(native(x * y), nx * ny);
      EXPECT_EQ(native(x & y), nx & ny);
      EXPECT_EQ(native(x | y), nx | ny);
      EXPECT_EQ(x < y, nx < ny);
      EXPECT_EQ(x == y, nx == ny);
      // Around 32 and 64 bits cross between halves; 0 and 64 are the counts where a word shift by
      // 64 - n or n would be undefined. The native type allows at most 127.
      for (int n : {0, 1, 31, 32, 63, 64, 65, 100, 127}) {
        EXPECT_EQ(native(x << n), nx << n) << n;
        EXPECT_EQ(native(x >> n), nx >> n) << n;
      }
      if (b != 0) {
        const auto [q, r] = UInt128::divide(x, b);
        EXPECT_EQ(native(q), nx / b);
        EXPECT_EQ(r, static_cast<std::uint64_t>(nx % b));
      }
    }
  }
}
#endif

TEST(UInt128, CountsLeadingZeros) {
  EXPECT_EQ(countLeadingZeros(UInt128{}), 128);
  EXPECT_EQ(countLeadingZeros(UInt128{1}), 127);
  // The high word comes first: this is 2^64, whose top set bit 64 leaves 127 - 64 = 63 zeros.
  EXPECT_EQ(countLeadingZeros(UInt128{1, 0}), 63);
  EXPECT_EQ(countLeadingZeros(UInt128{0x8000'0000'0000'0000u, 0}), 0);
}

}  // namespace
}  // namespace veskar
