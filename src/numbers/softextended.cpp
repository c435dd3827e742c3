// SPDX-License-Identifier: MIT
#include "numbers/softextended.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "numbers/uint128.h"

namespace veskar {
namespace {

using u128 = UInt128;

constexpr int kBias = 16383;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint16_t kExponentMask = 0x7FFF;
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// A binary format as far as rounding cares: significand bits and the
// exponent range of its normal numbers (value 1.f x 2^e).
struct Format {
  int precision;
  int minExponent;
  int maxExponent;
};
constexpr Format kExtendedFormat{64, -16382, 16383};
constexpr Format kDoubleFormat{53, -1022, 1023};
constexpr Format kSingleFormat{24, -126, 127};

// A finite non-zero value: significand * 2^(exponent - 63), leading bit set.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// significand * 2^quantum, significand below 2^precision; or an overflow.
struct Rounded {
  bool overflow;
  std::uint64_t significand;
  int quantum;
};

// Rounds m * 2^(exponent - 127), m normalized (bit 127 set), to the format:
// to nearest, ties to even, on the grid of the normal numbers or, below the
// normal range, on the fixed grid of the subnormals.
Rounded roundTo(const Format& format, u128 m, int exponent) {
  int quantum = std::max(exponent, format.minExponent) - (format.precision - 1);
  // The shift is at least 128 - precision >= 64; it grows below the normal range.
  const int shift = 127 - exponent + quantum;
  u128 kept = 0;
  u128 rest = 0;
  u128 half = 0;
  if (shift > 128) return {false, 0, quantum};  // below half the smallest subnormal
  if (shift == 128) {
    rest = m;
    half = u128{1} << 127;
  } else {
    kept = m >> shift;
    rest = m & ((u128{1} << shift) - 1);
    half = u128{1} << (shift - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if ((kept >> format.precision) != 0) {  // carried into a new leading bit
    kept >>= 1;
    ++quantum;
  }
  const bool normal = (kept >> (format.precision - 1)) != 0;
  if (normal && quantum + format.precision - 1 > format.maxExponent) return {true, 0, 0};
  return {false, static_cast<std::uint64_t>(kept), quantum};
}

int biasedExponent(const SoftExtended& x) { return x.signExponent() & kExponentMask; }
bool isNegative(const SoftExtended& x) { return (x.signExponent() & kSignBit) != 0; }
bool isSpecial(const SoftExtended& x) { return biasedExponent(x) == kExponentMask; }
bool isNaN(const SoftExtended& x) { return isSpecial(x) && (x.significand() << 1) != 0; }
bool isInfinity(const SoftExtended& x) { return isSpecial(x) && (x.significand() << 1) == 0; }
bool isZero(const SoftExtended& x) { return !isSpecial(x) && x.significand() == 0; }

std::uint16_t signField(bool negative) { return negative ? kSignBit : 0; }

SoftExtended zero(bool negative) { return SoftExtended::fromBits(signField(negative), 0); }
SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(signField(negative) | kExponentMask, kLeadingBit);
}
// The x87 "indefinite": what an invalid operation gives.
SoftExtended defaultNaN() {
  return SoftExtended::fromBits(kSignBit | kExponentMask, kLeadingBit | kQuietBit);
}
SoftExtended quieted(const SoftExtended& x) {
  return SoftExtended::fromBits(x.signExponent(), x.significand() | kLeadingBit | kQuietBit);
}

// x must be finite and non-zero.
Unpacked unpack(const SoftExtended& x) {
  const int biased = biasedExponent(x);
  int exponent = (biased == 0 ? 1 : biased) - kBias;
  const int shift = std::countl_zero(x.significand());  // subnormals only
  exponent -= shift;
  return {isNegative(x), exponent, x.significand() << shift};
}

SoftExtended pack(bool negative, const Rounded& r) {
  if (r.overflow) return infinity(negative);
  if (r.significand == 0) return zero(negative);
  const bool normal = (r.significand & kLeadingBit) != 0;
  const int biased = normal ? r.quantum + 63 + kBias : 0;
  return SoftExtended::fromBits(static_cast<std::uint16_t>(signField(negative) | biased), r.significand);
}

// m * 2^(exponent - 127), m normalized, rounded to the extended format.
SoftExtended roundAndPack(bool negative, u128 m, int exponent) {
  return pack(negative, roundTo(kExtendedFormat, m, exponent));
}

// magnitude * 2^scale exactly; the caller guarantees a normal result.
SoftExtended exact(bool negative, std::uint64_t magnitude, int scale) {
  if (magnitude == 0) return zero(negative);
  const int shift = std::countl_zero(magnitude);
  const int exponent = 63 - shift + scale;
  return SoftExtended::fromBits(static_cast<std::uint16_t>(signField(negative) | (exponent + kBias)),
                                magnitude << shift);
}

// x rounded to a narrower IEEE interchange format (leading bit implicit,
// exponentBits wide exponent field): its encoding without the sign bit.
template <typename Bits>
Bits narrowMagnitude(const SoftExtended& x, const Format& format, int exponentBits) {
  const int fractionBits = format.precision - 1;
  const Bits exponentAllOnes = (Bits{1} << exponentBits) - 1;
  if (isNaN(x)) {
    const Bits payload = static_cast<Bits>((x.significand() << 1) >> (64 - fractionBits));
    return (exponentAllOnes << fractionBits) | (Bits{1} << (fractionBits - 1)) | payload;
  }
  if (isInfinity(x)) return exponentAllOnes << fractionBits;
  if (isZero(x)) return 0;
  const Unpacked u = unpack(x);
  const Rounded r = roundTo(format, u128{u.significand} << 64, u.exponent);
  if (r.overflow) return exponentAllOnes << fractionBits;
  const Bits significand = static_cast<Bits>(r.significand);
  const Bits leading = Bits{1} << fractionBits;
  if ((significand & leading) == 0) return significand;  // subnormal or zero
  const int biasedExponent = r.quantum + fractionBits + format.maxExponent;
  const auto biased = static_cast<Bits>(biasedExponent);
  return (biased << fractionBits) | (significand & (leading - 1));
}

}  // namespace

SoftExtended SoftExtended::fromSingle(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    if (fraction == 0) return infinity(negative);
    return fromBits(static_cast<std::uint16_t>(signField(negative) | kExponentMask),
                    kLeadingBit | kQuietBit | (std::uint64_t{fraction} << 40));
  }
  if (biased == 0) return exact(negative, fraction, -149);
  return exact(negative, fraction | 0x800000u, biased - 127 - 23);
}

SoftExtended::SoftExtended(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    *this = fraction == 0 ? infinity(negative)
                          : fromBits(static_cast<std::uint16_t>(signField(negative) | kExponentMask),
                                     kLeadingBit | kQuietBit | (fraction << 11));
  } else if (biased == 0) {
    *this = exact(negative, fraction, -1074);
  } else {
    *this = exact(negative, fraction | (std::uint64_t{1} << 52), biased - 1023 - 52);
  }
}

SoftExtended::SoftExtended(long long x) {
  const bool negative = x < 0;
  const auto magnitude = static_cast<std::uint64_t>(x);
  *this = exact(negative, negative ? 0 - magnitude : magnitude, 0);
}

SoftExtended::SoftExtended(unsigned long long x) { *this = exact(false, x, 0); }

float SoftExtended::toSingle() const {
  const auto magnitude = narrowMagnitude<std::uint32_t>(*this, kSingleFormat, 8);
  return std::bit_cast<float>(magnitude | (isNegative(*this) ? 0x80000000u : 0u));
}

double SoftExtended::toDouble() const {
  const auto magnitude = narrowMagnitude<std::uint64_t>(*this, kDoubleFormat, 11);
  return std::bit_cast<double>(magnitude | (isNegative(*this) ? std::uint64_t{1} << 63 : 0));
}

SoftExtended SoftExtended::nearbyint() const {
  if (isNaN(*this)) return quieted(*this);
  if (isSpecial(*this) || isZero(*this)) return *this;
  const Unpacked u = unpack(*this);
  if (u.exponent >= 63) return *this;            // no fraction bits
  if (u.exponent < -1) return zero(u.negative);  // below one half
  const int fractionBits = 63 - u.exponent;      // 1 to 64
  const u128 m = u.significand;
  u128 whole = m >> fractionBits;
  const u128 rest = m & ((u128{1} << fractionBits) - 1);
  const u128 half = u128{1} << (fractionBits - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return exact(u.negative, static_cast<std::uint64_t>(whole), 0);
}

SoftExtended SoftExtended::add(const SoftExtended& a, const SoftExtended& b) {
  if (isNaN(a)) return quieted(a);
  if (isNaN(b)) return quieted(b);
  if (isInfinity(a)) return isInfinity(b) && isNegative(a) != isNegative(b) ? defaultNaN() : a;
  if (isInfinity(b)) return b;
  if (isZero(a) && isZero(b)) return zero(isNegative(a) && isNegative(b));
  if (isZero(a)) return b;
  if (isZero(b)) return a;

  Unpacked big = unpack(a);
  Unpacked small = unpack(b);
  if (big.exponent < small.exponent ||
      (big.exponent == small.exponent && big.significand < small.significand)) {
    std::swap(big, small);
  }
  // Both significands sit at bits 126..63, leaving a carry bit above and 63
  // guard bits below; whatever the alignment shifts out is kept as a sticky
  // bit, which is all the rounding needs from it.
  const u128 high = u128{big.significand} << 63;
  u128 low = u128{small.significand} << 63;
  const int distance = big.exponent - small.exponent;
  if (distance >= 127) {
    low = 1;
  } else if (distance > 0) {
    const bool sticky = (low & ((u128{1} << distance) - 1)) != 0;
    low = (low >> distance) | (sticky ? 1 : 0);
  }
  const u128 sum = big.negative == small.negative ? high + low : high - low;
  if (sum == 0) return zero(false);  // x - x is +0 when rounding to nearest
  const int shift = countLeadingZeros(sum);
  return roundAndPack(big.negative, sum << shift, big.exponent + 1 - shift);
}

SoftExtended SoftExtended::multiply(const SoftExtended& a, const SoftExtended& b) {
  if (isNaN(a)) return quieted(a);
  if (isNaN(b)) return quieted(b);
  const bool negative = isNegative(a) != isNegative(b);
  if (isInfinity(a) || isInfinity(b)) return isZero(a) || isZero(b) ? defaultNaN() : infinity(negative);
  if (isZero(a) || isZero(b)) return zero(negative);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  const u128 product = u128::product(x.significand, y.significand);  // 127 or 128 bits
  const int shift = countLeadingZeros(product);
  // Both significands have their leading bit set: product is not 0, shift < 128.
  return roundAndPack(negative, product << shift, x.exponent + y.exponent + 1 - shift);
}

SoftExtended SoftExtended::divide(const SoftExtended& a, const SoftExtended& b) {
  if (isNaN(a)) return quieted(a);
  if (isNaN(b)) return quieted(b);
  const bool negative = isNegative(a) != isNegative(b);
  if (isInfinity(a)) return isInfinity(b) ? defaultNaN() : infinity(negative);
  if (isInfinity(b)) return zero(negative);
  if (isZero(b)) return isZero(a) ? defaultNaN() : infinity(negative);
  if (isZero(a)) return zero(negative);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  // Two steps of long division give a quotient of at least 126 bits; the
  // last two bits and the final remainder fold into a sticky bit.
  const auto first = u128::divide(u128{x.significand, 0}, y.significand);     // 64 or 65 bits
  const auto second = u128::divide(u128{first.remainder, 0}, y.significand);  // below 2^64
  const bool sticky = (second.quotient & 3) != 0 || second.remainder != 0;
  const u128 quotient = (first.quotient << 62) | (second.quotient >> 2) | (sticky ? 1 : 0);
  const int shift = countLeadingZeros(quotient);
  // first is at least 1, so quotient is not 0 and shift < 128.
  return roundAndPack(negative, quotient << shift, x.exponent - y.exponent + 1 - shift);
}

std::partial_ordering SoftExtended::order(const SoftExtended& a, const SoftExtended& b) {
  if (isNaN(a) || isNaN(b)) return std::partial_ordering::unordered;
  if (isZero(a) && isZero(b)) return std::partial_ordering::equivalent;
  if (isNegative(a) != isNegative(b)) {
    return isNegative(a) ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // Canonical encodings order like their magnitudes, subnormals included.
  const u128 x = (u128{static_cast<std::uint64_t>(biasedExponent(a))} << 64) | a.significand();
  const u128 y = (u128{static_cast<std::uint64_t>(biasedExponent(b))} << 64) | b.significand();
  const std::partial_ordering magnitude = x <=> y;
  return isNegative(a) ? 0 <=> magnitude : magnitude;
}

}  // namespace veskar
