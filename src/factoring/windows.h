// SPDX-License-Identifier: MIT
// Where a coefficient rounds to 0, every integer up to the bound passes its
// divisibility test, and a row (or column) of the search has millions of
// pairs. Only a few narrow ranges of them can be accepted: these windows.
//
// Take one fixed side of a pair, its factor `fixedFactor` and stored partner
// `fixedPartner`, and sweep the factor v of the other side, whose partner is
// storeSingle(swept / v) (`swept` is the coefficient that rounds to 0). A
// pair reaches the middle-term test only with the stored products equal to
// the coefficients, and then its middle terms are +-m with
//   m = storeSingle(fixedPartner * v + fixedFactor * storeSingle(swept / v)),
// so it can only be accepted when |m| = |B|. That m is within a small,
// provable distance of the smooth g(v) = a v + b / v (a = fixedPartner,
// b = fixedFactor * swept), which turns "|m| = |B|" into two quadratic
// inequalities in v whose solutions are a few intervals (see windows.cpp).
// The windows hold every v at which |m| = |B| can happen, and usually a few
// more: the candidates inside them are then tried with the literal
// arithmetic, so the windows decide only what is tried, never what is
// accepted.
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
