// SPDX-License-Identifier: MIT
// The text form of a printed Single: a sign character ("-" below zero, else a
// blank) and at most 7 significant digits, in fixed or exponent form.
//
// Rounding rule: the exact decimal value is first rounded to 16 significant
// digits (half a unit of the 16th digit added, the rest cut), then to 7 by
// looking at the 8th digit only (5 or more rounds up, away from zero). Ties
// therefore round up, not to even.
//
// Form: fixed when the rounded value has at most 7 digits before the point
// and its last significant digit at most 7 places after it; otherwise
// d.ddddddE+xx with a two-digit exponent. No "0" before the point.
//
// Examples: 0 -> " 0", -0.25 -> "-.25", 1/3 -> " .3333333",
// 1/30 -> " 3.333334E-02", 12.999999 -> " 13", 10000000 -> " 1E+07",
// 12345665 -> " 1.234567E+07", smallest subnormal -> " 1.401298E-45".
// Limits: 2 to 13 characters. The value must be finite: an overflow ends the
// run before an infinity can be stored, and nothing produces a NaN. (For
// either the text is meaningless, but the call still returns.)
//
// Exact for every finite Single; no heap use beyond the short result.
#pragma once

#include <string>

namespace veskar {

std::string formatNumber(float value);

}  // namespace veskar
