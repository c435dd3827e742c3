// SPDX-License-Identifier: MIT
// Reference for the number text form, built apart from the production code:
// the exact decimal expansion of a Single comes from the C library's own
// conversion, and the rounding and layout rules are then applied to the
// digit characters one step at a time, as a person would on paper.
#pragma once

#include <string>

namespace veskar::reference {

// The exact magnitude of a finite float: 0.digits x 10^pointPosition, with
// no leading or trailing zeros in digits. Zero has empty digits.
struct ExactDecimal {
  std::string digits;
  int pointPosition = 0;
};

ExactDecimal exactDecimal(float value);
// The first 17 digits of the exact expansion, the rest cut off.
ExactDecimal leadingDigits(float value);

// The number text form (sign character and body) of a finite float.
std::string referenceNumberText(float value);

}  // namespace veskar::reference
