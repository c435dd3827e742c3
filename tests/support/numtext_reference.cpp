// SPDX-License-Identifier: MIT
#include "support/numtext_reference.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veskar::reference {
namespace {

// A float's exact expansion has at most 113 significant digits (m * 5^149
// with m < 2^24), so 120 digits in the exponent form hold all of them, and
// an exact conversion (glibc's) prints them without rounding.
constexpr int kPrintedDigits = 120;

// Keeps the first `keep` digits; when roundUp, adds one to the last kept
// digit, carrying through 9s. A carry out of the first digit leaves "1".
void keepDigits(ExactDecimal& x, std::size_t keep, bool roundUp) {
  x.digits.resize(keep);
  if (!roundUp) return;
  std::size_t i = keep;
  while (i > 0 && x.digits[i - 1] == '9') x.digits[--i] = '0';
  if (i > 0) {
    ++x.digits[i - 1];
  } else {
    x.digits = "1";
    ++x.pointPosition;
  }
}

void dropTrailingZeros(ExactDecimal& x) {
  while (x.digits.size() > 1 && x.digits.back() == '0') x.digits.pop_back();
}

std::string layOut(const ExactDecimal& x) {
  const int n = static_cast<int>(x.digits.size());
  const int p = x.pointPosition;
  std::string body;
  if (p <= 7 && n - p <= 7) {
    if (p <= 0) {
      body += '.';
      body.append(static_cast<std::size_t>(-p), '0');
      body += x.digits;
    } else if (p < n) {
      body.append(x.digits, 0, static_cast<std::size_t>(p));
      body += '.';
      body.append(x.digits, static_cast<std::size_t>(p));
    } else {
      body += x.digits;
      body.append(static_cast<std::size_t>(p - n), '0');
    }
    return body;
  }
  body += x.digits[0];
  if (n > 1) {
    body += '.';
    body.append(x.digits, 1);
  }
  body += 'E';
  const int e = p - 1;
  body += e < 0 ? '-' : '+';
  const int magnitude = std::abs(e);
  if (magnitude >= 100) body += static_cast<char>('0' + magnitude / 100);
  body += static_cast<char>('0' + magnitude / 10 % 10);
  body += static_cast<char>('0' + magnitude % 10);
  return body;
}

// "d.ddd...e+XX" (as %e and std::to_chars write it) read back, keeping at
// most `keep` significant digits.
ExactDecimal fromExponentForm(const std::string& shown, std::size_t keep) {
  ExactDecimal result;
  const std::size_t e = shown.find('e');
  result.digits = shown.substr(0, 1) + shown.substr(2, std::min(e - 2, keep - 1));
  result.pointPosition = std::atoi(shown.c_str() + e + 1) + 1;
  dropTrailingZeros(result);
  return result;
}

// |value| with `digits` significant digits, as the C library prints it in
// the current rounding mode.
ExactDecimal printed(float value, int digits) {
  if (value == 0) return {};
  char text[kPrintedDigits + 16];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, std::fabs(static_cast<double>(value)));
  return fromExponentForm(text, static_cast<std::size_t>(digits));
}

}  // namespace

ExactDecimal exactDecimal(float value) { return printed(value, kPrintedDigits); }

ExactDecimal leadingDigits(float value) {
  // The standard library's exact conversion, rounded to nearest at 25
  // digits, has the first 17 cut unless a carry ran into them, which leaves
  // digits 18 to 25 all 0 (as a short expansion does too). Then, and only
  // then, glibc's conversion is asked in the rounding mode toward zero, which
  // cuts at the 17th digit (four times slower: the exhaustive proof calls
  // this for every magnitude).
  constexpr int kShown = 25;
  char text[kShown + 16];
  const auto end = std::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, kShown - 1)
                       .ptr;
  const std::string shown(text, end);
  const std::size_t e = shown.find('e');
  // "d." then the other digits: digit 18 stands at index 18.
  if (value != 0 && shown.find_first_not_of('0', 18) < e) return fromExponentForm(shown, 17);
  const int mode = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  ExactDecimal result = printed(value, 17);
  std::fesetround(mode);
  return result;
}

std::string referenceNumberText(float value) {
  if (value == 0) return " 0";
  // The 17th digit is all the rounding to 16 looks at: the cut expansion
  // serves (and costs a fraction of the whole one in the exhaustive proof).
  ExactDecimal x = leadingDigits(value);
  // Half a unit of the 16th digit added and the rest cut: up iff digit 17 >= 5.
  if (x.digits.size() > 16) keepDigits(x, 16, x.digits[16] >= '5');
  dropTrailingZeros(x);
  // Seven digits, judged by the 8th digit alone.
  if (x.digits.size() > 7) keepDigits(x, 7, x.digits[7] >= '5');
  dropTrailingZeros(x);
  return (value < 0 ? "-" : " ") + layOut(x);
}

}  // namespace veskar::reference
