#include "support/exact_decimal.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace veskar::reference {
namespace {

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// m * 5^149 with m < 2^24 has at most 113 digits: 13 limbs.
constexpr int kMaxLimbs = 14;

// A non-negative integer in base 10^9, least significant limb first.
struct DecimalInteger {
  std::array<std::uint32_t, kMaxLimbs> limb{};
  int size = 0;
};

DecimalInteger times(const DecimalInteger& n, std::uint32_t factor) {
  DecimalInteger result;
  std::uint64_t carry = 0;
  for (int i = 0; i < n.size; ++i) {
    const std::uint64_t t = std::uint64_t{n.limb[i]} * factor + carry;
    result.limb[i] = static_cast<std::uint32_t>(t % kLimbBase);
    carry = t / kLimbBase;
  }
  result.size = n.size;
  while (carry != 0) {
    if (result.size == kMaxLimbs) std::abort();
    result.limb[result.size++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
  return result;
}

// 2^q = integer / 10^fractionDigits.
struct DecimalPower {
  DecimalInteger integer;
  int fractionDigits = 0;
};

// Exponents of an odd significand: 1 x 2^-149 up to 1 x 2^127.
constexpr int kMinBinaryExponent = -149;
constexpr int kMaxBinaryExponent = 127;

// Every power of two a float can carry, built by repeated doubling and by
// repeated multiplication by 5 (2^-s = 5^s / 10^s).
const std::vector<DecimalPower>& powersOfTwo() {
  static const std::vector<DecimalPower> table = [] {
    std::vector<DecimalPower> t(kMaxBinaryExponent - kMinBinaryExponent + 1);
    DecimalInteger one;
    one.limb[0] = 1;
    one.size = 1;
    DecimalInteger up = one;
    DecimalInteger down = one;
    t[-kMinBinaryExponent] = {one, 0};
    for (int q = 1; q <= kMaxBinaryExponent; ++q) {
      up = times(up, 2);
      t[q - kMinBinaryExponent] = {up, 0};
    }
    for (int s = 1; s <= -kMinBinaryExponent; ++s) {
      down = times(down, 5);
      t[-s - kMinBinaryExponent] = {down, s};
    }
    return t;
  }();
  return table;
}

// The magnitude as an odd integer m times 2^q, found with frexp/ldexp rather
// than by taking the bits apart.
void splitMagnitude(float value, std::uint32_t& m, int& q) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(static_cast<double>(value)), &exponent);
  m = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  q = exponent - 24;
  while (m % 2 == 0) {
    m /= 2;
    ++q;
  }
}

struct Expansion {
  DecimalInteger integer;  // magnitude = integer / 10^fractionDigits
  int fractionDigits = 0;
};

Expansion expand(float value) {
  std::uint32_t m = 0;
  int q = 0;
  splitMagnitude(value, m, q);
  if (q < kMinBinaryExponent || q > kMaxBinaryExponent) std::abort();
  const DecimalPower& power = powersOfTwo()[static_cast<std::size_t>(q - kMinBinaryExponent)];
  return {times(power.integer, m), power.fractionDigits};
}

int limbDigitCount(std::uint32_t limb) {
  int n = 1;
  while (limb >= 10) {
    limb /= 10;
    ++n;
  }
  return n;
}

// Writes the first min(total, capacity) digits of n to out and returns the
// total number of digits of n (n > 0).
int leadingDigits(const DecimalInteger& n, char* out, int capacity) {
  const int top = n.size - 1;
  const int topDigits = limbDigitCount(n.limb[top]);
  const int total = topDigits + kLimbDigits * top;
  int written = 0;
  for (int i = top; i >= 0 && written < capacity; --i) {
    const int width = i == top ? topDigits : kLimbDigits;
    std::uint32_t limb = n.limb[i];
    char chunk[kLimbDigits];
    for (int k = width - 1; k >= 0; --k) {
      chunk[k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    for (int k = 0; k < width && written < capacity; ++k) out[written++] = chunk[k];
  }
  return total;
}

// A short digit string on the stack (17 digits would not fit a short std::string).
struct Digits {
  char d[17];
  int length;
  int pointPosition;
};

// Keeps the first `keep` digits; when roundUp, adds one to the last kept
// digit, carrying through 9s. A carry out of the first digit leaves "1".
void keepDigits(Digits& x, int keep, bool roundUp) {
  x.length = keep;
  if (!roundUp) return;
  int i = keep - 1;
  while (i >= 0 && x.d[i] == '9') {
    x.d[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++x.d[i];
  } else {
    x.d[0] = '1';
    x.length = 1;
    ++x.pointPosition;
  }
}

void dropTrailingZeros(Digits& x) {
  while (x.length > 1 && x.d[x.length - 1] == '0') --x.length;
}

std::string layOut(const Digits& x) {
  const int n = x.length;
  const int p = x.pointPosition;
  std::string body;
  if (p <= 7 && n - p <= 7) {
    if (p <= 0) {
      body += '.';
      body.append(static_cast<std::size_t>(-p), '0');
      body.append(x.d, static_cast<std::size_t>(n));
    } else if (p < n) {
      body.append(x.d, static_cast<std::size_t>(p));
      body += '.';
      body.append(x.d + p, static_cast<std::size_t>(n - p));
    } else {
      body.append(x.d, static_cast<std::size_t>(n));
      body.append(static_cast<std::size_t>(p - n), '0');
    }
    return body;
  }
  body += x.d[0];
  if (n > 1) {
    body += '.';
    body.append(x.d + 1, static_cast<std::size_t>(n - 1));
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

}  // namespace

ExactDecimal exactDecimal(float value) {
  ExactDecimal result;
  if (value == 0) return result;
  const Expansion e = expand(value);
  result.digits.resize(static_cast<std::size_t>(kLimbDigits * e.integer.size));
  const int total = leadingDigits(e.integer, result.digits.data(), static_cast<int>(result.digits.size()));
  result.digits.resize(static_cast<std::size_t>(total));
  while (result.digits.back() == '0') result.digits.pop_back();
  result.pointPosition = total - e.fractionDigits;
  return result;
}

std::string referenceNumberText(float value) {
  if (value == 0) return " 0";
  const Expansion e = expand(value);
  Digits x{};
  const int total = leadingDigits(e.integer, x.d, 17);
  x.length = total < 17 ? total : 17;
  x.pointPosition = total - e.fractionDigits;

  // Half a unit of the 16th digit added and the rest cut: up iff digit 17 >= 5.
  if (x.length > 16) keepDigits(x, 16, x.d[16] >= '5');
  dropTrailingZeros(x);
  // Seven digits, judged by the 8th digit alone.
  if (x.length > 7) keepDigits(x, 7, x.d[7] >= '5');
  dropTrailingZeros(x);

  return (value < 0 ? "-" : " ") + layOut(x);
}

}  // namespace veskar::reference
