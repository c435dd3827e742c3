// SPDX-License-Identifier: MIT
#include "numbers/arith.h"

#include <cfenv>
#if defined(VESKAR_X87_EXTENDED) && !defined(_WIN32)
#include <fpu_control.h>
#endif

namespace veskar {

#ifdef VESKAR_X87_EXTENDED
namespace {
#ifdef _WIN32
// Windows' C library has no <fpu_control.h>, and its _controlfp leaves the
// x87 precision alone on x86-64: the control word is read and written
// directly, as glibc's macros do. Precision control is bits 8-9 (3: 64
// bits), rounding control bits 10-11 (0: to nearest).
using ControlWord = unsigned short;
constexpr ControlWord kExtendedPrecision = 0x300;
constexpr ControlWord kRoundingBits = 0xC00;
constexpr ControlWord kRoundToNearest = 0x000;
ControlWord controlWord() {
  ControlWord cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}
void setControlWord(ControlWord cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }
#else
using ControlWord = fpu_control_t;
constexpr ControlWord kExtendedPrecision = _FPU_EXTENDED;
constexpr ControlWord kRoundingBits = _FPU_RC_UP | _FPU_RC_DOWN | _FPU_RC_ZERO;
constexpr ControlWord kRoundToNearest = _FPU_RC_NEAREST;
ControlWord controlWord() {
  fpu_control_t cw;
  _FPU_GETCW(cw);
  return cw;
}
void setControlWord(ControlWord cw) { _FPU_SETCW(cw); }
#endif
}  // namespace
#endif

void setArithmeticEnvironment() {
  std::fesetround(FE_TONEAREST);
#ifdef VESKAR_X87_EXTENDED
  ControlWord cw = controlWord();
  cw = static_cast<ControlWord>((cw & ~kExtendedPrecision) | kExtendedPrecision);
  cw = static_cast<ControlWord>((cw & ~kRoundingBits) | kRoundToNearest);
  setControlWord(cw);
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
