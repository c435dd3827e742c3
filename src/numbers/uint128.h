// SPDX-License-Identifier: MIT
// UInt128: an unsigned 128-bit integer made of two 64-bit halves, for the
// exact arithmetic of the number text form and the software Extended on every
// target (32-bit ones have no 128-bit integer type).
//
// Arithmetic wraps modulo 2^128 as an unsigned type does. Shifts take a count
// from 0 to 127 (a larger one is taken modulo 128). Division is by a 64-bit divisor only, which is all the
// callers need.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace veskar {

class UInt128 {
 public:
  constexpr UInt128() = default;
  constexpr UInt128(std::uint64_t low) : low_(low) {}  // implicit, as an integer promotion
  constexpr UInt128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }
  constexpr explicit operator std::uint64_t() const { return low_; }

  // The full 128-bit product of two 64-bit numbers.
  static constexpr UInt128 product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & kLowHalf;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & kLowHalf;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    // middle adds three values below 2^32; the high half cannot overflow as the product fits.
    const std::uint64_t middle = (p00 >> 32) + (p01 & kLowHalf) + (p10 & kLowHalf);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLowHalf)};
  }

  struct Division;
  // Quotient and remainder of n / d; d must not be 0.
  static constexpr Division divide(UInt128 n, std::uint64_t d);

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  // The product modulo 2^128.
  friend constexpr UInt128 operator*(UInt128 a, UInt128 b) {
    const UInt128 low = product(a.low_, b.low_);
    return {low.high_ + a.high_ * b.low_ + a.low_ * b.high_, low.low_};
  }
  friend constexpr UInt128 operator<<(UInt128 a, int n) {
    n &= 127;
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
  }
  friend constexpr UInt128 operator>>(UInt128 a, int n) {
    n &= 127;
    if (n == 0) return a;
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
  }
  friend constexpr UInt128 operator&(UInt128 a, UInt128 b) { return {a.high_ & b.high_, a.low_ & b.low_}; }
  friend constexpr UInt128 operator|(UInt128 a, UInt128 b) { return {a.high_ | b.high_, a.low_ | b.low_}; }
  constexpr UInt128& operator++() { return *this = *this + 1; }
  constexpr UInt128& operator+=(UInt128 b) { return *this = *this + b; }
  constexpr UInt128& operator*=(UInt128 b) { return *this = *this * b; }
  constexpr UInt128& operator>>=(int n) { return *this = *this >> n; }

  friend constexpr bool operator==(UInt128 a, UInt128 b) = default;
  friend constexpr std::strong_ordering operator<=>(UInt128 a, UInt128 b) {
    if (a.high_ != b.high_) return a.high_ <=> b.high_;
    return a.low_ <=> b.low_;
  }

  // Leading zero bits, 128 for 0.
  friend constexpr int countLeadingZeros(UInt128 a) {
    return a.high_ != 0 ? std::countl_zero(a.high_) : 64 + std::countl_zero(a.low_);
  }

 private:
  static constexpr std::uint64_t kLowHalf = 0xFFFF'FFFFu;

  // (high * 2^64 + low) / d for high < d: the quotient fits in 64 bits.
  // Long division in base 2^32 with the divisor normalized, each quotient
  // digit estimated from the leading digits and corrected at most twice.
  static constexpr std::uint64_t divideNarrow(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                              std::uint64_t& remainder) {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const int s = std::countl_zero(d);
    d <<= s;
    const std::uint64_t d1 = d >> 32;
    const std::uint64_t d0 = d & kLowHalf;
    const std::uint64_t n32 = s == 0 ? high : (high << s) | (low >> (64 - s));
    const std::uint64_t n10 = low << s;
    const std::uint64_t n1 = n10 >> 32;
    const std::uint64_t n0 = n10 & kLowHalf;

    std::uint64_t q1 = n32 / d1;
    std::uint64_t rest = n32 - q1 * d1;
    while (q1 >= kBase || q1 * d0 > ((rest << 32) | n1)) {
      --q1;
      rest += d1;
      if (rest >= kBase) break;
    }
    const std::uint64_t n21 = (n32 << 32) + n1 - q1 * d;  // below d, modulo 2^64 on the way

    std::uint64_t q0 = n21 / d1;
    rest = n21 - q0 * d1;
    while (q0 >= kBase || q0 * d0 > ((rest << 32) | n0)) {
      --q0;
      rest += d1;
      if (rest >= kBase) break;
    }
    remainder = ((n21 << 32) + n0 - q0 * d) >> s;
    return (q1 << 32) + q0;
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

struct UInt128::Division {
  UInt128 quotient;
  std::uint64_t remainder;
};

constexpr UInt128::Division UInt128::divide(UInt128 n, std::uint64_t d) {
  const std::uint64_t high = n.high_ / d;
  std::uint64_t remainder = 0;
  const std::uint64_t low = divideNarrow(n.high_ % d, n.low_, d, remainder);
  return {{high, low}, remainder};
}

}  // namespace veskar
