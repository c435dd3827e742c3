// SPDX-License-Identifier: MIT
// Arithmetic conventions of the program's single-precision values.
//
// Every numeric variable is a Single (IEEE 754 binary32). Inside one
// expression intermediate results are held as Extended (64-bit significand,
// the x87 double-extended format) and rounded once, when stored, by
// storeSingle. All roundings are to nearest, ties to even. A store beyond the
// Single range and an integer rounding outside its range raise "Overflow";
// underflow is silent.
//
// Expressions are written with explicit Extended operands, e.g. the middle term
//   storeSingle(Extended(q1) * p2 + Extended(p1) * q2, site)
// forms both products exactly, rounds their sum to 64 bits and then to 24.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numbers/overflow.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VESKAR_SOFT_EXTENDED)
#define VESKAR_X87_EXTENDED 1
#else
#include "numbers/softextended.h"
#endif

// The exact sums of the search and of its windows need every float and
// double operation rounded to its own format. 32-bit x86 holds them wider in
// the x87 unit unless built with -msse2 -mfpmath=sse, as CMakeLists.txt does.
#if FLT_EVAL_METHOD != 0
#error "float and double operations must round to their own format (32-bit x86: -msse2 -mfpmath=sse)"
#endif

namespace veskar {

using Single = float;
static_assert(std::numeric_limits<Single>::is_iec559 && sizeof(Single) == 4,
              "Single must be IEEE 754 binary32");

#ifdef VESKAR_X87_EXTENDED
using Extended = long double;
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 double-extended format here");
namespace detail {
inline Single roundToSingle(Extended x) { return static_cast<Single>(x); }
inline double roundToDouble(Extended x) { return static_cast<double>(x); }
inline Extended nearestEven(Extended x) { return std::nearbyint(x); }
}  // namespace detail
#else
using Extended = SoftExtended;
namespace detail {
inline Single roundToSingle(const Extended& x) { return x.toSingle(); }
inline double roundToDouble(const Extended& x) { return x.toDouble(); }
inline Extended nearestEven(const Extended& x) { return x.nearbyint(); }
}  // namespace detail
#endif

// Sets round-to-nearest and, on x87, the 64-bit precision control: the
// environment every computation of the run relies on.
void setArithmeticEnvironment();

// Rounds x to the nearest Single; a magnitude that rounds to 2^128 or more is
// "Overflow" at site.
inline Single storeSingle(Extended x, ErrorSite site) {
  const Single s = detail::roundToSingle(x);
  if (std::isinf(s)) raiseOverflow(site);
  return s;
}

// Nearest integer, ties to even; outside -2147483648..2147483647 "Overflow".
inline std::int32_t roundToInt32(Extended x, ErrorSite site) {
  const Extended r = detail::nearestEven(x);
  if (!(r >= Extended(-2147483648.0) && r <= Extended(2147483647.0))) raiseOverflow(site);
  return static_cast<std::int32_t>(detail::roundToDouble(r));
}

// Nearest integer, ties to even; outside -32768..32767 "Overflow".
inline std::int16_t roundToInt16(Extended x, ErrorSite site) {
  const Extended r = detail::nearestEven(x);
  if (!(r >= Extended(-32768.0) && r <= Extended(32767.0))) raiseOverflow(site);
  return static_cast<std::int16_t>(detail::roundToDouble(r));
}

// 2^24, where counting in a Single stops: storeSingle(2^24 + 1) is 2^24, so
// a counter held in a Single never passes it.
inline constexpr std::int32_t kSingleCountLimit = 16777216;

// Remainder of the division truncated toward zero: the dividend's sign.
// The divisor is never 0 in this program.
inline std::int32_t remainderInt32(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == -1) return 0;  // INT32_MIN % -1 would trap
  return dividend % divisor;
}

// Exact three-way comparison: negative, zero or positive; +0 equals -0.
inline int compare(Extended a, Extended b) { return a < b ? -1 : (b < a ? 1 : 0); }

// base raised to exponent; exact for whole exponents whose result is
// representable (the program only computes 2^4 = 16).
Extended power(Extended base, Extended exponent);

}  // namespace veskar
