// SPDX-License-Identifier: MIT
#include "numbers/arith.h"

#include <cfenv>
#ifdef VESKAR_X87_EXTENDED
#include <fpu_control.h>
#endif

namespace veskar {

void setArithmeticEnvironment() {
  std::fesetround(FE_TONEAREST);
#ifdef VESKAR_X87_EXTENDED
  // Read first and written back whole, so that only the precision and rounding fields change and
  // the exception masks stay as they were.
  fpu_control_t cw;
  _FPU_GETCW(cw);
  cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
  cw = static_cast<fpu_control_t>((cw & ~(_FPU_RC_UP | _FPU_RC_DOWN | _FPU_RC_ZERO)) | _FPU_RC_NEAREST);
  _FPU_SETCW(cw);
#endif
}

Extended power(Extended base, Extended exponent) {
  // Whole exponents by repeated squaring: every step is exact while the
  // result is representable, so 2^4 is exactly 16.
  const Extended whole = detail::nearestEven(exponent);
  // The bounds keep the conversion to long in range; a NaN exponent fails the equality and goes to
  // pow.
  if (whole == exponent && whole >= Extended(-64.0) && whole <= Extended(64.0)) {
    long n = static_cast<long>(detail::roundToDouble(whole));
    const bool negative = n < 0;
    if (negative) n = -n;
    Extended result(1.0);
    Extended square = base;
    // For 2^4, n goes 4, 2, 1 while square goes 2, 4, 16; only the last bit multiplies, giving 16.
    while (n != 0) {
      if (n & 1) result = result * square;
      square = square * square;
      n >>= 1;
    }
    return negative ? Extended(1.0) / result : result;
  }
  return Extended(std::pow(detail::roundToDouble(base), detail::roundToDouble(exponent)));
}

}  // namespace veskar
