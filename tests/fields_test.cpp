// SPDX-License-Identifier: MIT
#include "console/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskar {
namespace {

constexpr FieldKind kOneNumber[] = {FieldKind::number};
constexpr FieldKind kTwoNumbers[] = {FieldKind::number, FieldKind::number};
constexpr FieldKind kThreeNumbers[] = {FieldKind::number, FieldKind::number, FieldKind::number};
constexpr FieldKind kOneString[] = {FieldKind::string};
constexpr FieldKind kTwoStrings[] = {FieldKind::string, FieldKind::string};

std::span<const FieldKind> numberFields(std::size_t count) {
  switch (count) {
    case 1:
      return kOneNumber;
    case 2:
      return kTwoNumbers;
    default:
      return kThreeNumbers;
  }
}

std::vector<Single> numbersOf(const ParsedLine& parsed) {
  std::vector<Single> numbers;
  for (const FieldValue& value : parsed.values) numbers.push_back(value.number);
  return numbers;
}

std::vector<std::string> textsOf(const ParsedLine& parsed) {
  std::vector<std::string> texts;
  for (const FieldValue& value : parsed.values) texts.push_back(value.text);
  return texts;
}

const char* faultName(LineFault fault) {
  switch (fault) {
    case LineFault::none:
      return "none";
    case LineFault::redo:
      return "redo";
    case LineFault::overflow:
      return "overflow";
    case LineFault::typeMismatch:
      return "typeMismatch";
  }
  return "?";
}

struct NumberCase {
  std::string line;
  std::vector<Single> want;  // one per field
};

void expectNumbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    const ParsedLine parsed = parseLine(c.line, numberFields(c.want.size()));
    EXPECT_STREQ(faultName(parsed.fault), "none");
    EXPECT_EQ(numbersOf(parsed), c.want);
  }
}

TEST(ParseLineNumbers, FieldSeparatorsAndBlanks) {
  expectNumbers({
      {"1,2,3", {1, 2, 3}},
      {" 1 , 2 , 3 ", {1, 2, 3}},
      {"\t1\t,\n2\n,3\t\n", {1, 2, 3}},
      {"1 2,3,4", {12, 3, 4}},
      {",,", {0, 0, 0}},
      {"1,,3", {1, 0, 3}},
      {"", {0}},
      {"   ", {0}},
  });
}

TEST(ParseLineNumbers, DecimalForms) {
  expectNumbers({
      {"-.5E1", {-5}},
      {"1D2", {100}},
      {"1e2", {100}},
      {"4d-1", {0.4f}},
      {"1E+2", {100}},
      {"+7", {7}},
      {"5.", {5}},
      {".25", {0.25f}},
      {"1E", {1}},
      {"1E-", {1}},
      {"- 5", {-5}},
      {"1 000", {1000}},
      {"1 E - 2", {0.01f}},
      {"1\t2\r3\n4", {1234}},
      {"0003", {3}},
  });
}

TEST(ParseLineNumbers, FieldWithoutDigitsIsZero) {
  expectNumbers({{"-", {0}}, {"+", {0}}, {".", {0}}, {"E5", {0}}, {"-.E-7", {0}}, {"0E99999", {0}}});
}

TEST(ParseLineNumbers, SuffixesThatFit) {
  expectNumbers({
      {"3%", {3}},
      {"3 %", {3}},
      {"-32768%", {-32768}},
      {"32767%", {32767}},
      {"40000&", {40000}},
      {"-2147483648&", {-2147483648.0f}},
      {"2147483647&", {2147483648.0f}},
      {"2.5#", {2.5f}},
      {"2.5E1!", {25}},
      {"%", {0}},
  });
}

TEST(ParseLineNumbers, HexadecimalAndOctal) {
  expectNumbers({
      {"&H1F", {31}},
      {"&hfF", {255}},
      {"&HFFFF", {-1}},
      {"&H8000", {-32768}},
      {"&H7FFF", {32767}},
      {"&H10000", {65536}},
      {"&HFFFFFFFF", {-1}},
      {"&HFFFF&", {65535}},
      {"&HFFFF%", {-1}},
      {"&HFFFFFFFF%", {-1}},
      {"&H1F#", {31}},
      {"&H000000001", {1}},  // width is by value, not by digit count
      {"&O17", {15}},
      {"&o777", {511}},
      {"&17", {15}},
      {"&O177777", {-1}},
      {"&O37777777777", {-1}},
      {" &H1F , &17 ", {31, 15}},
      // Our choice: a prefix with no digit reads as 0.
      {"&H", {0}},
      {"&O", {0}},
      {"&", {0}},
  });
}

struct RejectCase {
  std::string line;
  std::span<const FieldKind> fields;
  LineFault want;
};

TEST(ParseLineRejects, FaultAndNoValues) {
  const RejectCase cases[] = {
      // wrong number of fields, or characters left over
      {"", kThreeNumbers, LineFault::redo},
      {"1,2", kThreeNumbers, LineFault::redo},
      {"1,2,3,4", kThreeNumbers, LineFault::redo},
      {"1,2,3,", kThreeNumbers, LineFault::redo},
      {"1,2,3x", kThreeNumbers, LineFault::redo},
      {"abc", kOneNumber, LineFault::redo},
      {"1.2.3", kOneNumber, LineFault::redo},
      {"1E5E5", kOneNumber, LineFault::redo},
      {"1E+-5", kOneNumber, LineFault::redo},
      {"--5", kOneNumber, LineFault::redo},
      {"5-", kOneNumber, LineFault::redo},
      {"3%%", kOneNumber, LineFault::redo},
      {std::string("1\0", 2), kOneNumber, LineFault::redo},
      // no blanks inside a hexadecimal or octal form or before its suffix
      {"&H1 F", kOneNumber, LineFault::redo},
      {"&H1F &", kOneNumber, LineFault::redo},
      {"&H1G", kOneNumber, LineFault::redo},
      {"&8", kOneNumber, LineFault::redo},
      // suffixes that do not fit
      {"3.5%", kOneNumber, LineFault::typeMismatch},
      {"40000%", kOneNumber, LineFault::typeMismatch},
      {"32768%", kOneNumber, LineFault::typeMismatch},
      {"-32769%", kOneNumber, LineFault::typeMismatch},
      {"3.%", kOneNumber, LineFault::typeMismatch},
      {"3E0%", kOneNumber, LineFault::typeMismatch},
      {"3E%", kOneNumber, LineFault::typeMismatch},
      {"2147483648&", kOneNumber, LineFault::typeMismatch},
      {"1.5&", kOneNumber, LineFault::typeMismatch},
      {"&H10000%", kOneNumber, LineFault::typeMismatch},
      // values beyond a single
      {"1E39", kOneNumber, LineFault::overflow},
      {"-1E39", kOneNumber, LineFault::overflow},
      {"3.4028236E38", kOneNumber, LineFault::overflow},
      {"1" + std::string(39, '0'), kOneNumber, LineFault::overflow},
      {"1E39#", kOneNumber, LineFault::overflow},
      // Our choice: hexadecimal or octal digits past 32 bits overflow...
      {"&H100000000", kOneNumber, LineFault::overflow},
      {"&O40000000000", kOneNumber, LineFault::overflow},
      // ...and a misfit "%" or "&" wins over an overflow of the same field.
      {"1E39%", kOneNumber, LineFault::typeMismatch},
      {"99999999999999999999999999999999999999999&", kOneNumber, LineFault::typeMismatch},
      {"&H100000000&", kOneNumber, LineFault::typeMismatch},
      // A field's own fault comes before anything left over after it, and
      // fields are checked from the left.
      {"1E39x", kOneNumber, LineFault::overflow},
      {"1E39,2,3,4", kThreeNumbers, LineFault::overflow},
      {"1,2,3,1E39", kThreeNumbers, LineFault::redo},
      {"1,1E39", kOneNumber, LineFault::redo},
      // strings
      {"Y,N", kOneString, LineFault::redo},
      {"\"ab\"c", kOneString, LineFault::redo},
      {"\"ab\" \"", kOneString, LineFault::redo},
      {"a", kTwoStrings, LineFault::redo},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    const ParsedLine parsed = parseLine(c.line, c.fields);
    EXPECT_STREQ(faultName(parsed.fault), faultName(c.want));
    EXPECT_TRUE(parsed.values.empty());
  }
}

struct StringCase {
  std::string line;
  std::vector<std::string> want;
};

TEST(ParseLineStrings, QuotedAndUnquoted) {
  const StringCase cases[] = {
      {"  yes  ", {"yes"}},
      {"  YeS", {"YeS"}},
      {"", {""}},
      {"\t\nyes", {"yes"}},
      {"yes\t", {"yes\t"}},  // only blanks are trimmed
      {"a\"b", {"a\"b"}},    // a quote inside unquoted text is ordinary
      {"\"  a,b \"", {"  a,b "}},
      {"  \"  a,b \" \t", {"  a,b "}},
      {"\"\"", {""}},
      {"\"unclosed, text ", {"unclosed, text "}},
      {"\"", {""}},
      {"a b , c", {"a b", "c"}},
      {"\"x,y\" ,z", {"x,y", "z"}},
      {",", {"", ""}},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    const ParsedLine parsed = parseLine(c.line, c.want.size() == 1 ? std::span<const FieldKind>(kOneString)
                                                                   : std::span<const FieldKind>(kTwoStrings));
    EXPECT_STREQ(faultName(parsed.fault), "none");
    EXPECT_EQ(textsOf(parsed), c.want);
  }
}

TEST(ParseLineNumbers, MixedFieldKinds) {
  constexpr FieldKind kinds[] = {FieldKind::string, FieldKind::number};
  const ParsedLine parsed = parseLine(" 1 2 , 1 2 ", kinds);
  ASSERT_EQ(parsed.fault, LineFault::none);
  ASSERT_EQ(parsed.values.size(), 2u);
  EXPECT_EQ(parsed.values[0].text, "1 2");
  EXPECT_EQ(parsed.values[1].number, 12.0f);
}

// Expected values were worked out with exact rational arithmetic.
TEST(ParseLineRounding, DigitsCutAndDoubleStep) {
  expectNumbers({
      // Between the single midpoint 1 + 2^-24 and the double midpoint just
      // above it: the double is that single midpoint, whose tie goes to
      // even. Correct rounding to single (or from 64 bits) would give
      // 1 + 2^-23.
      {"1.0000000596046448", {0x1p+0f}},
      // 19 digits, just above the double midpoint 1 + 2^-24 + 2^-53; cut to
      // 18 they fall below it. Keeping or rounding the 19th digit would
      // give 1 + 2^-23, as the 18-digit value above the midpoint does.
      {"1.000000059604644887", {0x1p+0f}},
      {"1.00000005960464489", {0x1.000002p+0f}},
      // Cut digits still place the point; leading zeros are not significant.
      {"123456789012345678901234", {0x1.a249b2p+76f}},
      {"1" + std::string(38, '0'), {1e38f}},
      {"0.000000000000000000001", {0x1.2e3b4p-70f}},
      {"000000000000000000000000000001", {1}},
      {"1.2345678901234567890123", {0x1.3c0ca4p+0f}},
      // ties to even at 2^24
      {"16777217", {16777216}},
      {"16777219", {16777220}},
      {"0.1", {0x1.99999ap-4f}},
      // the ends of the single range
      {"3.4028235E38", {0x1.fffffep+127f}},
      {"1.17549435E-38", {0x1p-126f}},
      {"1E-45", {0x1p-149f}},
      {"5E-46", {0}},
      {"1E-50", {0}},
  });
}

// The power of ten is clamped before it is applied; the clamp may change no
// result. With at most 18 kept digits every scale from 39 up overflows
// ("1E39" above) and every one from -64 down gives 0, and the scale clamped
// is the sum of the exponent and the point's place. The values were worked
// out apart from the program (the exact decimal rounded to the nearest
// single).
TEST(ParseLineNumbers, ExponentClampChangesNoResult) {
  const std::string kNines(18, '9');
  expectNumbers({
      // 999999999999999999E-63 is 1.0E-45 and less: over half the least
      // subnormal; at -64 every 18-digit mantissa is under half of it.
      {kNines + "E-63", {0x1p-149f}},
      {kNines + "E-64", {0}},
      {kNines + "E-2147483649", {0}},
      // An exponent past the clamp, brought back by the point's place.
      {"0." + std::string(60, '0') + "1E99", {0x1.2ced32p+126f}},
      {"1" + std::string(60, '0') + "E-98", {0x1.b38fb8p-127f}},
  });
}

TEST(ParseLineNumbers, PathologicalLengthsStaySafe) {
  const std::string nines(100000, '9');
  const std::string zeros(100000, '0');
  const RejectCase faults[] = {
      {"1E" + nines, kOneNumber, LineFault::overflow},
      {"&H" + nines, kOneNumber, LineFault::overflow},
      {nines + "%", kOneNumber, LineFault::typeMismatch},
      {std::string(1000000, 'x'), kOneNumber, LineFault::redo},
  };
  for (const RejectCase& c : faults) {
    const ParsedLine parsed = parseLine(c.line, c.fields);
    EXPECT_STREQ(faultName(parsed.fault), faultName(c.want)) << c.line.substr(0, 8);
  }
  expectNumbers({
      {"1E-" + nines, {0}},
      {"-1E-" + nines, {0}},
      {"0." + zeros + "1E100001", {1}},
      {"1" + zeros + "E-100000", {1}},
      {"0." + zeros + "5" + "E" + std::to_string(zeros.size() + 1), {5}},
  });
}

}  // namespace
}  // namespace veskar
