// Reference for the number text form, built independently of the production
// code: the exact decimal expansion of a Single is computed with decimal
// big-number arithmetic (base 10^9 limbs; 2^-s written as 5^s / 10^s), and the
// rounding and layout rules are then applied to the digit characters one
// step at a time, as a person would on paper.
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

// The number text form (sign character and body) of a finite float.
std::string referenceNumberText(float value);

}  // namespace veskar::reference
