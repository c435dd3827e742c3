// SPDX-License-Identifier: MIT
#include "numbers/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/numtext_reference.h"
#include "support/sanitized.h"

namespace veskar {
namespace {

struct TextCase {
  float value;
  const char* text;
};

float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::string describe(float value) {
  char line[64];
  std::snprintf(line, sizeof line, "value %.9g (bits %08x)", static_cast<double>(value),
                std::bit_cast<std::uint32_t>(value));
  return line;
}

// Every row is checked against both the production code and the reference,
// so a fault in either shows up here and not only as a mismatch between them.
void expectTexts(std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(describe(c.value));
    EXPECT_EQ(formatNumber(c.value), c.text);
    EXPECT_EQ(reference::referenceNumberText(c.value), c.text);
  }
}

constexpr float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();

TEST(NumberText, SignAndZero) {
  expectTexts({
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {-0.25f, "-.25"},
      {-123.456f, "-123.456"},
      {-1.0f / 3.0f, "-.3333333"},
      {-16000000.0f, "-1.6E+07"},
      {-kSmallestSubnormal, "-1.401298E-45"},
  });
}

TEST(NumberText, FixedForm) {
  expectTexts({
      {2.5f, " 2.5"},
      {0.5f, " .5"},
      {1.0f / 3.0f, " .3333333"},
      {0.0123f, " .0123"},
      {0.001f, " .001"},
      {0.1f, " .1"},
      {0.0000001f, " .0000001"},  // last digit exactly 7 places after the point
      {0.0000015f, " .0000015"},  // two digits, the second 7 places after the point
      {0.1234567f, " .1234567"},
      {123.456f, " 123.456"},
      {123456.7f, " 123456.7"},
      {576.0f, " 576"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},             // largest integer in fixed form
      {fromBits(0x3f7fffff), " .9999999"},  // largest float below 1
  });
}

TEST(NumberText, ExponentForm) {
  expectTexts({
      {1.0f / 30.0f, " 3.333334E-02"},  // 8 places would be needed
      {0.01234567f, " 1.234567E-02"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},  // one digit: no point
      {0.001234567f, " 1.234567E-03"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16000000.0f, " 1.6E+07"},
      {fromBits(0x4cbebc1f), " 9.999999E+07"},  // 99999992
      {6.4e15f, " 6.4E+15"},
      {3.4e38f, " 3.4E+38"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {kSmallestSubnormal, " 1.401298E-45"},
  });
}

TEST(NumberText, RoundingCarries) {
  expectTexts({
      {2.0f / 3.0f, " .6666667"},
      {1.0999999f, " 1.1"},              // through the 9s, trailing zeros dropped
      {12.999999f, " 13"},               // into the integer part, no point left
      {fromBits(0x4b189681), " 1E+07"},  // 10000001: cut, zeros dropped
      {fromBits(0x322bcc77), " 1E-08"},  // 9.9999999392e-09: out of the first digit
      {fromBits(0x0a4fb11e), " 1E-32"},  // 9.9999995027e-33
      {1e38f, " 1E+38"},                 // 9.99999968e+37
      // 9.99999997e-07 would need the exponent form, but the carry makes it
      // 1 x 10^-6: the form is chosen after rounding.
      {fromBits(0x358637bd), " .000001"},
      {fromBits(0x3dcccccc), " 9.999999E-02"},  // 0.0999999940: digit 8 is 4, no carry
  });
}

// Exact ties in the 8th digit round away from zero; ties to even would
// differ on every row (the 7th digit is even).
TEST(NumberText, TiesRoundUp) {
  expectTexts({
      {12345665.0f, " 1.234567E+07"},
      {-12345665.0f, "-1.234567E+07"},
      {1234568.5f, " 1234569"},
      {1.0078125f, " 1.007813"},  // 129/128
  });
}

// Only the exact digits decide. A search of every float found none whose
// digits 8 to 16 are 499999999 (the one pattern where 16 digits first and
// then 7 differ from rounding straight to 7), so these are the nearest
// cases: digit 8 followed by long runs of 9s or 0s, which an
// implementation that rounds too early (to 9 to 15 digits, or via the
// shortest round-trip text such as 1.9491925e+38) gets wrong.
TEST(NumberText, DigitsAfterTheEighthDecideNothingEarly) {
  expectTexts({
      {fromBits(0x7f12a415), " 1.949192E+38"},  // 1949192 4 9999999 1...
      {fromBits(0x36afc14f), " 5.23791E-06"},   // 5237910 4 9999999 8...
      {fromBits(0x3a29e0b7), " 6.480323E-04"},  // 6480323 4 999999 4...
      {fromBits(0x38113975), " 3.462421E-05"},  // 3462420 5 0000000 7...
      {fromBits(0x3390e50a), " 6.747185E-08"},  // 6747184 5 0000000 3...
      {fromBits(0x3aae9c6d), " 1.332177E-03"},  // 1332176 5 000000 5...
  });
}

// Anchors the reference's exact expansion itself on values whose digits
// are known in full: a C library whose conversion rounds long expansions
// instead of printing every digit fails here.
TEST(ExactDecimalReference, ExpandsKnownValuesExactly) {
  struct ExactCase {
    float value;
    const char* digits;
    int pointPosition;
  };
  const ExactCase cases[] = {
      {0.5f, "5", 0},
      {0.1f, "100000001490116119384765625", 0},
      {1.0f / 3.0f, "3333333432674407958984375", 0},
      {16777216.0f, "16777216", 8},
      {std::numeric_limits<float>::max(), "34028234663852885981170418348451692544", 39},
      {kSmallestSubnormal,
       "14012984643248170709237295832899161312802619418765157717570682838897910826858606014866381883621215820"
       "3125",
       -44},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(describe(c.value));
    const reference::ExactDecimal exact = reference::exactDecimal(c.value);
    EXPECT_EQ(exact.digits, c.digits);
    EXPECT_EQ(exact.pointPosition, c.pointPosition);
    const reference::ExactDecimal negative = reference::exactDecimal(-c.value);
    EXPECT_EQ(negative.digits, c.digits);
  }
}

// The reference's short cut: the first 17 digits of the exact expansion, as
// the C library cuts them, for whole binades' worth of random patterns.
TEST(ExactDecimalReference, LeadingDigitsAreTheExactExpansionCut) {
  std::mt19937 bits(20261224);
  for (int i = 0; i < 200'000; ++i) {
    const std::uint32_t pattern = bits();
    if ((pattern & 0x7f800000u) == 0x7f800000u) continue;  // NaN or infinity
    const float value = fromBits(pattern);
    reference::ExactDecimal cut = reference::exactDecimal(value);
    if (cut.digits.size() > 17) cut.digits.resize(17);
    while (cut.digits.size() > 1 && cut.digits.back() == '0') cut.digits.pop_back();
    const reference::ExactDecimal leading = reference::leadingDigits(value);
    ASSERT_EQ(leading.digits, cut.digits) << describe(value);
    ASSERT_EQ(leading.pointPosition, cut.pointPosition) << describe(value);
  }
}

constexpr int kSampleSize = test::kSanitized ? 200'000 : 2'000'000;

TEST(NumberText, MatchesReferenceOnRandomBitPatterns) {
  std::mt19937 bits(20240611);
  int checked = 0;
  int mismatches = 0;
  while (checked < kSampleSize) {
    const std::uint32_t pattern = bits();
    if ((pattern & 0x7f800000u) == 0x7f800000u) continue;  // NaN or infinity
    const float value = fromBits(pattern);
    ++checked;
    const std::string expected = reference::referenceNumberText(value);
    const std::string actual = formatNumber(value);
    if (actual != expected && ++mismatches <= 10) {
      ADD_FAILURE() << describe(value) << ": \"" << actual << "\", expected \"" << expected << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked << " random bit patterns";
}

// Whole numbers take a way of their own below 10^7: every one below 10^5,
// those around the edges of that way, and a sample of the rest, with their
// neighbours one unit in the last place away, of either sign.
TEST(NumberText, WholeNumbersMatchReference) {
  std::vector<float> values;
  const std::uint32_t dense = test::kSanitized ? 10'000 : 100'000;
  for (std::uint32_t n = 0; n < dense; ++n) values.push_back(static_cast<float>(n));
  for (const std::uint32_t edge : {1'000'000u, 8'388'608u, 10'000'000u, 16'777'216u}) {
    for (std::uint32_t n = edge - 20; n <= edge + 20; ++n) values.push_back(static_cast<float>(n));
  }
  std::mt19937 pick(7);
  std::uniform_int_distribution<std::uint32_t> whole(0, 10'000'000u);
  for (int i = 0; i < 20'000; ++i) values.push_back(static_cast<float>(whole(pick)));
  int mismatches = 0;
  for (const float v : values) {
    for (const float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, 2e7f)}) {
      for (const float x : {w, -w}) {
        const std::string expected = reference::referenceNumberText(x);
        const std::string actual = formatNumber(x);
        if (actual != expected && ++mismatches <= 10) {
          ADD_FAILURE() << describe(x) << ": \"" << actual << "\", expected \"" << expected << "\"";
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace veskar
