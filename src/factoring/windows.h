// SPDX-License-Identifier: MIT
// The places in one row (or column) of the search where the middle term can
// equal B: the windows. With the trace off only an accepted pair shows, so a
// row need try only the candidates inside its windows; that holds for every
// row, whether the swept coefficient rounds to 0 (every integer up to the
// bound passes) or to a number with divisors.
//
// Take one fixed side of a pair, its factor F (`fixedFactor`) and stored
// partner a (`fixedPartner`), and sweep the factor v of the other side, whose
// partner is c = storeSingle(swept / v). A pair reaches the middle-term test
// only with the stored products equal to the coefficients, which leaves the
// sign patterns ++++, ++--, --++ and ---- (P1 Q1 and P2 Q2 keep the signs of
// the coefficients), with middle terms +m and -m,
//   m = storeSingle(a v + F c)   (both products exact, the sum rounded once
//                                 to 64 bits, then to 24),
// so a pair can only be accepted where |m| = |B|.
//
// Why the windows hold every v with |m| = |B|. The exact sum S = a v + F c
// differs from the smooth g(v) = a v + b / v, b = F swept, by F |c - swept/v|,
// at most 2^-24 |b| / v: c is a normal single, since |swept| >= 2^-100 is
// required (else the window is the whole row) and v <= 2^24. Rounding S to 64
// bits and then to a single moves it by at most 2^-64 |S| + 2^-24 |m| +
// 2^-150 (the last for a subnormal m). So m = t, t = +|B| or -|B|, gives
//   |g(v) - t| <= 2^-23.9 |B| + 2^-24 |b| / v + 2^-149,
// and with the allowance w = 2^-23 |B| + 2^-140 and e = 2^-23 |b|, about
// twice that, after multiplying by v > 0:
//   |P(v)| <= w v + e,   P(v) = alpha v^2 - t v + beta,
// where alpha = |a| and beta = b with the sign of a (negating a, b and t
// together changes nothing, and t takes both signs). That is
//   U(v) = alpha v^2 - (t + w) v + (beta - e) <= 0   (v between U's roots) and
//   L(v) = alpha v^2 - (t - w) v + (beta + e) >= 0   (v outside L's roots).
// The coefficients are formed in double: each rounding (2^-53 of |t| + w or
// of |beta| + e) is far below the spare half of the allowance, so the
// quadratics with the rounded coefficients still hold every such v.
//
// The roots are taken without cancellation, big = (|p| + sqrt D) / (2 alpha)
// with the sign of p and small = q / (alpha big), D = p^2 - 4 alpha q. The
// computed D is within 2^-52 (p^2 + 4 alpha |q|) of the exact one (three
// roundings); `delta` is four times that. Its square root is then within
// sigma = 2^-52 s + min(sqrt(delta), delta / s) of the exact one (s the
// computed root of D, |sqrt x - sqrt y| <= min(sqrt|x - y|, |x - y| / sqrt x)),
// and each root within (sigma / n + 3 2^-53) / (1 - sigma / n) of itself,
// relatively, n = |p| + s. The margin taken is 4 (sigma / n + 2^-50) of the
// root, with sigma / n at most 1/4, which covers that and the rounding of
// root - margin. The integer hull of each interval is widened by one more on
// each side. Near a double root (B near +-2 sqrt(|a b|), where the windows are
// widest) sigma / n is about 2^-24.5, so a root near 2^24 gets a margin of
// about 6.
//
// Which margins the tests show. The allowance is needed: with 2^-25 in place
// of 2^-23 the differential tests find accepted pairs outside the windows.
// The root margins and the widening by one integer are not shown by any
// test: the rounding they cover is a few units of 2^-50 of the root, which
// takes a root across an integer only when it lies that close to one. They
// are kept because the proof needs them there, and they cost at most a few
// more candidates per window, each tried with the program's own arithmetic.
//
// The windows usually hold a few more v than the matching ones: the
// candidates inside them are then tried with the literal arithmetic, so the
// windows decide only what is tried, never what is accepted.
#pragma once

#include <array>
#include <cstdint>

#include "numbers/arith.h"

namespace veskar {

struct Window {
  std::uint32_t first = 0;  // 1 <= first <= last <= passes
  std::uint32_t last = 0;
};

// Ascending, disjoint and not adjacent.
struct Windows {
  std::array<Window, 4> window;
  unsigned count = 0;
  const Window* begin() const { return window.data(); }
  const Window* end() const { return window.data() + count; }
};

Windows middleTermWindows(Single fixedPartner, std::uint32_t fixedFactor, Single swept, Single B,
                          std::uint32_t passes);

}  // namespace veskar
