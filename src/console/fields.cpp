// SPDX-License-Identifier: MIT
// Splitting and converting one typed line of line input; the grammar and
// the choices of our own are stated in fields.h.
#include "console/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "host/ascii.h"

namespace veskar {
namespace {

// Skipped before and after every field.
bool isFieldBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Ignored anywhere inside a decimal number.
bool isNumberBlank(char c) { return isFieldBlank(c) || c == '\r'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }
  bool peekIs(char c) const { return !atEnd() && peek() == c; }
  void advance() { ++pos_; }
  std::size_t position() const { return pos_; }
  void moveTo(std::size_t pos) { pos_ = pos; }
  std::string_view rest() const { return text_.substr(pos_); }

  void skipFieldBlanks() {
    while (!atEnd() && isFieldBlank(peek())) advance();
  }
  void skipNumberBlanks() {
    while (!atEnd() && isNumberBlank(peek())) advance();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

enum class Suffix { none, single, dbl, int16, int32 };

// Takes a type suffix when one stands at the cursor.
Suffix readSuffix(Cursor& in) {
  if (in.atEnd()) return Suffix::none;
  Suffix suffix = Suffix::none;
  switch (in.peek()) {
    case '!':
      suffix = Suffix::single;
      break;
    case '#':
      suffix = Suffix::dbl;
      break;
    case '%':
      suffix = Suffix::int16;
      break;
    case '&':
      suffix = Suffix::int32;
      break;
    default:
      return Suffix::none;
  }
  in.advance();
  return suffix;
}

bool fitsSuffix(Suffix suffix, std::int64_t whole) {
  if (suffix == Suffix::int16) return whole >= -32768 && whole <= 32767;
  if (suffix == Suffix::int32) return whole >= -2147483648LL && whole <= 2147483647LL;
  return true;
}

bool isIntegerSuffix(Suffix suffix) { return suffix == Suffix::int16 || suffix == Suffix::int32; }

struct NumberRead {
  LineFault fault = LineFault::none;
  Single value = 0.0f;
};

NumberRead numberFault(LineFault fault) { return {fault, 0.0f}; }

// ---- decimal form ----

constexpr int kKeptDigits = 18;

// The decimal scale (the exponent and the point's place together) is clamped
// to this magnitude: with at most 18 kept digits, any scale from 39 up
// overflows and any from -64 down gives 0 (999999999999999999E-63 is the
// least subnormal, E-64 is 0), so a clamp of 64 or more changes no result
// while keeping every product in range; the tests show the boundary.
constexpr std::int64_t kExponentClamp = 80;

// Typed exponent digits stop counting here; far beyond any exponent that
// matters, and small enough that no sum with the point position overflows.
constexpr std::int64_t kExponentDigitsCap = 1000000000;

struct DecimalText {
  bool negative = false;
  std::uint64_t mantissa = 0;    // the kept significant digits
  std::int64_t scale = 0;        // power of ten applied to the mantissa
  bool pointOrExponent = false;  // "%" and "&" need neither
};

// Exact powers of ten that fit a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^n for 0 <= n <= 27 exactly (5^27 < 2^64); larger powers take one
// rounding per further factor of 10^27.
Extended powerOfTen(std::int64_t n) {
  Extended result(1.0);
  while (n > 27) {
    result = result * (Extended(1e22) * Extended(1e5));
    n -= 27;
  }
  if (n > 22) return result * (Extended(1e22) * Extended(kPowersOfTen[n - 22]));
  return result * Extended(kPowersOfTen[n]);
}

// The mantissa (below 10^18) held exactly, built from two parts that each
// fit a double.
Extended exactMantissa(std::uint64_t m) {
  constexpr std::uint64_t kSplit = 1000000000;
  const std::uint64_t high = m / kSplit;
  return Extended(static_cast<double>(high)) * Extended(1e9) + Extended(static_cast<double>(m % kSplit));
}

// The mantissa scaled by its power of ten in Extended, rounded to a double
// and that double to a single. nullopt when the single is not finite.
std::optional<Single> decimalValue(const DecimalText& number) {
  if (number.mantissa == 0) return number.negative ? -0.0f : 0.0f;
  const std::int64_t scale = std::clamp(number.scale, -kExponentClamp, kExponentClamp);
  const Extended m = exactMantissa(number.mantissa);
  const Extended scaled = scale >= 0 ? m * powerOfTen(scale) : m / powerOfTen(-scale);
  const Single single = static_cast<Single>(detail::roundToDouble(scaled));
  if (std::isinf(single)) return std::nullopt;
  return number.negative ? -single : single;
}

// Reads the decimal form from the cursor; blanks, tabs, line feeds and
// carriage returns are passed over wherever they stand, including after the
// number (so the suffix check sees the next real character).
DecimalText readDecimalText(Cursor& in) {
  DecimalText number;
  int kept = 0;
  auto takeDigit = [&](char c, bool afterPoint) {
    const int digit = c - '0';
    if (kept < kKeptDigits) {
      // Leading zeros are not significant; after the point they still
      // move the point.
      if (number.mantissa != 0 || digit != 0) {
        number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(digit);
        ++kept;
      }
      if (afterPoint) --number.scale;
    } else if (!afterPoint) {
      ++number.scale;  // a cut digit before the point still counts for its position
    }
  };

  in.skipNumberBlanks();
  if (!in.atEnd() && (in.peek() == '+' || in.peek() == '-')) {
    number.negative = in.peek() == '-';
    in.advance();
    in.skipNumberBlanks();
  }
  bool afterPoint = false;
  while (!in.atEnd()) {
    const char c = in.peek();
    if (isDigit(c)) {
      takeDigit(c, afterPoint);
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      number.pointOrExponent = true;
    } else {
      break;
    }
    in.advance();
    in.skipNumberBlanks();
  }

  if (!in.atEnd() && (in.peek() == 'E' || in.peek() == 'e' || in.peek() == 'D' || in.peek() == 'd')) {
    number.pointOrExponent = true;
    in.advance();
    in.skipNumberBlanks();
    bool negativeExponent = false;
    if (!in.atEnd() && (in.peek() == '+' || in.peek() == '-')) {
      negativeExponent = in.peek() == '-';
      in.advance();
      in.skipNumberBlanks();
    }
    std::int64_t exponent = 0;
    while (!in.atEnd() && isDigit(in.peek())) {
      exponent = std::min(exponent * 10 + (in.peek() - '0'), kExponentDigitsCap);
      in.advance();
      in.skipNumberBlanks();
    }
    number.scale += negativeExponent ? -exponent : exponent;
  }
  return number;
}

// The whole value of a number written without point or exponent, or nullopt
// when it has cut digits (it is then at least 10^18).
std::optional<std::int64_t> wholeValue(const DecimalText& number) {
  if (number.mantissa != 0 && number.scale > 0) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(number.mantissa);
  return number.negative ? -magnitude : magnitude;
}

NumberRead readDecimalNumber(Cursor& in) {
  const DecimalText number = readDecimalText(in);
  const Suffix suffix = readSuffix(in);
  if (isIntegerSuffix(suffix)) {
    const std::optional<std::int64_t> whole = wholeValue(number);
    if (number.pointOrExponent || !whole || !fitsSuffix(suffix, *whole))
      return numberFault(LineFault::typeMismatch);
  }
  const std::optional<Single> value = decimalValue(number);
  if (!value) return numberFault(LineFault::overflow);
  return {LineFault::none, *value};
}

// ---- hexadecimal and octal forms ----

int digitValue(char c, int base) {
  int value = -1;
  if (isDigit(c))
    value = c - '0';
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  return value < base ? value : -1;
}

// Reads from just after the "&"; nothing is skipped inside.
NumberRead readRadixNumber(Cursor& in) {
  int base = 8;
  if (!in.atEnd() && (in.peek() == 'H' || in.peek() == 'h')) {
    base = 16;
    in.advance();
  } else if (!in.atEnd() && (in.peek() == 'O' || in.peek() == 'o')) {
    in.advance();
  }
  std::uint64_t bits = 0;
  bool tooWide = false;
  while (!in.atEnd()) {
    const int digit = digitValue(in.peek(), base);
    if (digit < 0) break;
    if (!tooWide) {
      bits = bits * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      tooWide = bits > 0xFFFFFFFFu;
    }
    in.advance();
  }
  const Suffix suffix = readSuffix(in);
  if (tooWide) return numberFault(isIntegerSuffix(suffix) ? LineFault::typeMismatch : LineFault::overflow);

  // Read as 16-bit while the upper half is empty, unless "&" asks for 32.
  const std::int64_t whole =
      (bits >> 16) == 0 && suffix != Suffix::int32
          ? static_cast<std::int64_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)))
          : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  if (!fitsSuffix(suffix, whole)) return numberFault(LineFault::typeMismatch);
  return {LineFault::none, static_cast<Single>(static_cast<double>(whole))};
}

// A carriage return before the number is passed over too, as it would be
// anywhere inside it.
NumberRead readNumberField(Cursor& in) {
  in.skipNumberBlanks();
  if (in.peekIs('&')) {
    in.advance();
    return readRadixNumber(in);
  }
  return readDecimalNumber(in);
}

// ---- string fields ----

std::string readStringField(Cursor& in) {
  const std::string_view rest = in.rest();
  if (in.peekIs('"')) {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {
      in.moveTo(in.position() + rest.size());
      return std::string(rest.substr(1));
    }
    in.moveTo(in.position() + close + 1);
    return std::string(rest.substr(1, close - 1));
  }
  const std::size_t comma = std::min(rest.find(','), rest.size());
  in.moveTo(in.position() + comma);
  std::string_view text = rest.substr(0, comma);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

ParsedLine parseLine(std::string_view line, std::span<const FieldKind> fields) {
  Cursor in(line);
  std::vector<FieldValue> values;
  values.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    in.skipFieldBlanks();
    FieldValue value;
    if (fields[i] == FieldKind::number) {
      const NumberRead number = readNumberField(in);
      if (number.fault != LineFault::none) return {number.fault, {}};
      value.number = number.value;
    } else {
      value.text = readStringField(in);
    }
    values.push_back(std::move(value));
    in.skipFieldBlanks();
    if (i + 1 < fields.size()) {
      if (!in.peekIs(',')) return {LineFault::redo, {}};
      in.advance();
    }
  }
  if (fields.empty()) in.skipFieldBlanks();
  if (!in.atEnd()) return {LineFault::redo, {}};
  return {LineFault::none, std::move(values)};
}

}  // namespace veskar
