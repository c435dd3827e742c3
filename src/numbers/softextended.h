// SPDX-License-Identifier: MIT
// SoftExtended: the x87 double-extended binary format in software, for hosts
// whose long double is not that format.
//
// Format: sign, 15-bit biased exponent (bias 16383), 64-bit significand with
// an explicit leading bit. Every operation rounds to nearest, ties to even,
// at 64 bits, exactly as an x87 unit with 64-bit precision control and all
// exceptions masked:
// - the full exponent range, including the format's own subnormals (gradual
//   underflow, rounded on the subnormal grid);
// - overflow gives a signed infinity;
// - inf - inf, 0 * inf, 0 / 0 and inf / inf give the default NaN; a NaN
//   operand gives a NaN; x / 0 gives a signed infinity.
// NaN payloads are not reproduced bit for bit; nothing in the program can
// make a NaN.
//
// Only a float converts implicitly (exactly), so that Extended(q1) * p2 reads
// as it does with long double; doubles and integers must be converted
// explicitly, which keeps an int or double operand from being narrowed
// through float on the way.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>

namespace veskar {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0

  template <typename T>
  requires std::same_as<T, float> SoftExtended(T x) : SoftExtended(fromSingle(x)) {}  // implicit on purpose

  explicit SoftExtended(double x);
  explicit SoftExtended(int x) : SoftExtended(static_cast<long long>(x)) {}
  explicit SoftExtended(long x) : SoftExtended(static_cast<long long>(x)) {}
  explicit SoftExtended(long long x);
  explicit SoftExtended(unsigned int x) : SoftExtended(static_cast<unsigned long long>(x)) {}
  explicit SoftExtended(unsigned long x) : SoftExtended(static_cast<unsigned long long>(x)) {}
  explicit SoftExtended(unsigned long long x);

  // The raw x87 encoding: bit 15 of signExponent is the sign, bits 0-14 the
  // biased exponent; the significand includes the explicit leading bit.
  // fromBits expects a canonical encoding (leading bit set exactly when the
  // exponent field is neither 0 nor all ones, or an infinity or NaN).
  static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    SoftExtended x;
    x.signExponent_ = signExponent;
    x.significand_ = significand;
    return x;
  }
  constexpr std::uint16_t signExponent() const { return signExponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // Correctly rounded conversions (ties to even, subnormals included,
  // infinity on overflow).
  float toSingle() const;
  double toDouble() const;

  // The nearest integer, ties to even; keeps the sign of a zero result.
  SoftExtended nearbyint() const;

  friend SoftExtended operator-(const SoftExtended& x) {
    return fromBits(static_cast<std::uint16_t>(x.signExponent_ ^ 0x8000u), x.significand_);
  }
  friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) { return add(a, b); }
  friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) { return add(a, -b); }
  friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) { return multiply(a, b); }
  friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) { return divide(a, b); }

  SoftExtended& operator+=(const SoftExtended& b) { return *this = *this + b; }
  SoftExtended& operator-=(const SoftExtended& b) { return *this = *this - b; }
  SoftExtended& operator*=(const SoftExtended& b) { return *this = *this * b; }
  SoftExtended& operator/=(const SoftExtended& b) { return *this = *this / b; }

  // Exact comparison; +0 equals -0, a NaN is unordered.
  friend std::partial_ordering operator<=>(const SoftExtended& a, const SoftExtended& b) {
    return order(a, b);
  }
  friend bool operator==(const SoftExtended& a, const SoftExtended& b) {
    return order(a, b) == std::partial_ordering::equivalent;
  }

 private:
  static SoftExtended fromSingle(float x);
  static SoftExtended add(const SoftExtended& a, const SoftExtended& b);
  static SoftExtended multiply(const SoftExtended& a, const SoftExtended& b);
  static SoftExtended divide(const SoftExtended& a, const SoftExtended& b);
  static std::partial_ordering order(const SoftExtended& a, const SoftExtended& b);

  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

}  // namespace veskar
