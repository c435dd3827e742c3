// SPDX-License-Identifier: MIT
#include "numbers/numtext.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "numbers/uint128.h"

namespace veskar {
namespace {

using u128 = UInt128;

// The magnitude is m * 2^q exactly, m < 2^24.
struct BinaryValue {
  std::uint32_t m;
  int q;
};

// Decimal digits of a magnitude: digits (no trailing zeros) and the number of
// digits before the point.
struct DecimalValue {
  std::uint64_t digits;
  int pointPosition;
};

constexpr std::uint64_t kTen16 = 10'000'000'000'000'000ULL;
constexpr std::uint64_t kTen17 = 100'000'000'000'000'000ULL;

// 10^k for k up to 19 (the largest that fits in 64 bits).
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// 5^k as three 64-bit limbs, least significant first. k runs up to 62: the
// smallest subnormal, about 1.4E-45, needs 10^61 to bring 17 digits before
// the point.
constexpr int kMaxFivePower = 62;
using Limbs = std::array<std::uint64_t, 3>;
constexpr std::array<Limbs, kMaxFivePower + 1> kPowersOfFive = [] {
  std::array<Limbs, kMaxFivePower + 1> p{};
  p[0] = {1, 0, 0};
  for (int k = 1; k <= kMaxFivePower; ++k) {
    std::uint64_t carry = 0;
    for (int i = 0; i < 3; ++i) {
      const u128 t = u128::product(p[k - 1][i], 5) + carry;
      p[k][i] = t.low();
      carry = t.high();
    }
  }
  return p;
}();

// floor(m * 5^k / 2^shift), known to fit in 64 bits.
std::uint64_t scaleByFiveShiftRight(std::uint32_t m, int k, int shift) {
  const Limbs& five = kPowersOfFive[static_cast<std::size_t>(k)];
  Limbs product{};
  std::uint64_t carry = 0;
  for (int i = 0; i < 3; ++i) {
    const u128 t = u128::product(five[i], m) + carry;
    product[i] = t.low();
    carry = t.high();
  }
  const int word = shift / 64;
  const int bit = shift % 64;
  std::uint64_t result = product[word] >> bit;
  if (bit != 0 && word + 1 < 3) result |= product[word + 1] << (64 - bit);
  return result;
}

// floor(m * 2^q * 10^k): the magnitude scaled so that it has 17 or 18 digits
// before the point, truncated to an integer. Exact in every case.
std::uint64_t scaledTruncated(BinaryValue v, int k) {
  if (k < 0) {
    // Only large values (q > 0) need fewer digits; m * 2^q < 2^128.
    // Divided by 10^-k in steps of at most 10^19: floor(floor(n / a) / b) = floor(n / (a * b)).
    u128 n = u128{v.m} << v.q;
    for (int j = -k; j > 0; j -= 19) {
      n = u128::divide(n, kPowersOfTen[static_cast<std::size_t>(j > 19 ? 19 : j)]).quotient;
    }
    return n.low();
  }
  if (v.q >= 0) return (static_cast<std::uint64_t>(v.m) << v.q) * kPowersOfTen[static_cast<std::size_t>(k)];
  // m * 10^k / 2^s = m * 5^k / 2^(s - k).
  const int s = -v.q;
  if (s >= k) return scaleByFiveShiftRight(v.m, k, s - k);
  return scaleByFiveShiftRight(v.m, k, 0) << (k - s);
}

// Number of digits before the point of 2^e, i.e. floor(e * log10(2)) + 1
// (0 or less for 2^e < 1). Domain: the exponents of a Single's magnitude,
// -149 (the least subnormal, 2^-149) to 127. 78913 / 2^18 is log10(2) close
// enough that the floor is exact for |e| <= 1650, a margin the caller's
// range never needs; e * 78913 fits an int there, and >> of a negative int
// rounds toward minus infinity (C++20), as the floor must.
int digitsOfPowerOfTwo(int e) {
  assert(e >= -149 && e <= 127);
  return ((e * 78913) >> 18) + 1;
}

// The first 17 significant digits, truncated, and the point position.
DecimalValue exactLeadingDigits(BinaryValue v) {
  const int bitLength =
      static_cast<int>(std::bit_width(v.m)) + v.q;  // 2^(bitLength-1) <= magnitude < 2^bitLength
  // The magnitude has either this many digits before the point or one more.
  int pointPosition = digitsOfPowerOfTwo(bitLength - 1);
  std::uint64_t d = scaledTruncated(v, 17 - pointPosition);
  if (d >= kTen17) {
    d /= 10;  // floor(floor(x) / 10) = floor(x / 10): still exact truncation
    ++pointPosition;
  }
  return {d, pointPosition};
}

// Rounds 17 digits to 16 (half up), then to 7 looking at the 8th digit only.
// The first step could only change the text when digits 8 to 16 are
// 499999999 and digit 17 is 5 or more; a search of every Single found no such
// value, so it never does for this type, but it stays as the rule says.
DecimalValue roundToSevenDigits(DecimalValue v) {
  std::uint64_t d16 = (v.digits + 5) / 10;
  int pointPosition = v.pointPosition;
  if (d16 == kTen16) {
    d16 /= 10;
    ++pointPosition;
  }
  // d16 has exactly 16 digits now; trailing zeros are irrelevant to digit 8.
  std::uint64_t d7 = d16 / 1'000'000'000;
  if ((d16 / 100'000'000) % 10 >= 5) ++d7;
  if (d7 == 10'000'000) {
    d7 = 1'000'000;
    ++pointPosition;
  }
  while (d7 >= 10 && d7 % 10 == 0) d7 /= 10;  // d7 >= 10 keeps a non-finite input from looping
  return {d7, pointPosition};
}

// Writes the n digits of value at out, most significant first.
char* writeDigits(char* out, std::uint64_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + n;
}

int digitCount(std::uint64_t value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

char* writeBody(char* out, DecimalValue v) {
  const int n = digitCount(v.digits);
  const int p = v.pointPosition;
  if (p <= 7 && n - p <= 7) {
    if (p <= 0) {
      *out++ = '.';
      for (int i = 0; i < -p; ++i) *out++ = '0';
      return writeDigits(out, v.digits, n);
    }
    if (p < n) {
      writeDigits(out, v.digits / kPowersOfTen[static_cast<std::size_t>(n - p)], p);
      out[p] = '.';
      return writeDigits(out + p + 1, v.digits % kPowersOfTen[static_cast<std::size_t>(n - p)], n - p);
    }
    out = writeDigits(out, v.digits, n);
    for (int i = 0; i < p - n; ++i) *out++ = '0';
    return out;
  }
  const std::uint64_t rest = v.digits % kPowersOfTen[static_cast<std::size_t>(n - 1)];
  *out++ = static_cast<char>('0' + v.digits / kPowersOfTen[static_cast<std::size_t>(n - 1)]);
  if (n > 1) {
    *out++ = '.';
    out = writeDigits(out, rest, n - 1);
  }
  *out++ = 'E';
  const int exponent = p - 1;
  *out++ = exponent >= 0 ? '+' : '-';
  // A Single's decimal exponent lies within -45..38: two digits always do.
  return writeDigits(out, static_cast<std::uint64_t>(exponent >= 0 ? exponent : -exponent), 2);
}

}  // namespace

std::string formatNumber(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t fraction = bits & 0x7fffffu;
  const std::uint32_t biased = (bits >> 23) & 0xffu;
  if (biased == 0 && fraction == 0) return " 0";  // either sign

  char text[16];
  text[0] = (bits >> 31) != 0 ? '-' : ' ';
  // A whole number below 10^7 is its own digits: at most seven, nothing to
  // round, the fixed form. Most numbers a session prints are such.
  if (biased >= 127 && biased <= 150) {
    const int shift = 150 - static_cast<int>(biased);
    const std::uint32_t mantissa = fraction | 0x800000u;
    if ((mantissa & ((1u << shift) - 1)) == 0 && (mantissa >> shift) < 10'000'000u) {
      const std::uint32_t whole = mantissa >> shift;
      const char* end = writeDigits(text + 1, whole, digitCount(whole));
      return std::string(text, static_cast<std::size_t>(end - text));
    }
  }

  const BinaryValue magnitude = biased == 0
                                    ? BinaryValue{fraction, -149}
                                    : BinaryValue{fraction | 0x800000u, static_cast<int>(biased) - 150};

  const char* end = writeBody(text + 1, roundToSevenDigits(exactLeadingDigits(magnitude)));
  return std::string(text, static_cast<std::size_t>(end - text));
}

}  // namespace veskar
