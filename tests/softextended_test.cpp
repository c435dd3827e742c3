// SPDX-License-Identifier: MIT
// SoftExtended against GNU MPFR set up as the x87 double-extended format
// (64-bit significand, its exponent range and its subnormals), so that the
// reference is independent of the machine: every result must have the same
// bits as the correctly rounded one.
#include "numbers/softextended.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace veskar {
namespace {

// Feeds the same bit patterns to SoftExtended and to MPFR and compares the results bit for bit,
// with NaNs treated as one value. Big carries values in both directions between the two encodings,
// and ExtendedRange narrows MPFR's exponents to match before any test runs. After an arithmetic
// operation, finish has to be called before the value is used again, or a subnormal would keep too
// many bits. Operands come from a fixed list of edge values and from a seeded Sampler. Differences
// collect in the fixture's Mismatches and are judged once, in TearDown.
constexpr int kBias = 16383;
// The format stores the leading one of a normal number explicitly, as the top bit of the
// significand: 1.0 is the exponent field 16383 with the significand 2^63.
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

// An MPFR number of the extended format's precision.
class Big {
 public:
  // MPFR starts a new number as NaN, so one of the setters or an operation must write it before it
  // is read.
  Big() { mpfr_init2(x_, 64); }
  explicit Big(const SoftExtended& s) : Big() { set(s); }
  // The number owns memory that mpfr_clear releases; a member-wise copy would release it twice.
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  ~Big() { mpfr_clear(x_); }
  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }

  void set(const SoftExtended& s) {
    const int biased = s.signExponent() & 0x7FFF;
    const bool negative = (s.signExponent() & 0x8000) != 0;
    if (biased == 0x7FFF) {
      // The shift drops the explicit leading bit. What remains is zero for an infinity and nonzero
      // for a NaN.
      if ((s.significand() << 1) != 0) {
        mpfr_set_nan(x_);
      } else {
        mpfr_set_inf(x_, negative ? -1 : 1);
      }
      return;
    }
    setUnsigned(s.significand());  // exact: 64 bits
    // The significand is an integer here, hence the extra -63. An exponent field of 0 scales like
    // 1, so the smallest subnormal is 1 * 2^(1 - 16383 - 63) = 2^-16445.
    mpfr_mul_2si(x_, x_, (biased == 0 ? 1 : biased) - kBias - 63, MPFR_RNDN);
    // Negating last, even when the value is zero, is what preserves a negative zero.
    if (negative) mpfr_neg(x_, x_, MPFR_RNDN);
  }
  void setUnsigned(std::uint64_t v) {
    // The value goes in as two 32-bit halves because unsigned long has only 32 bits on some
    // platforms. Both steps are exact, as the whole fits the 64-bit precision.
    mpfr_set_ui(x_, static_cast<unsigned long>(v >> 32), MPFR_RNDN);
    mpfr_mul_2ui(x_, x_, 32, MPFR_RNDN);
    mpfr_add_ui(x_, x_, static_cast<unsigned long>(v & 0xFFFF'FFFFu), MPFR_RNDN);
  }
  void setSigned(std::int64_t v) {
    // The magnitude is formed in unsigned arithmetic: negating INT64_MIN as a signed value would
    // overflow, while 0 - 2^63 wraps to 2^63.
    setUnsigned(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    if (v < 0) mpfr_neg(x_, x_, MPFR_RNDN);
  }
  // Rounds an exact or once-rounded result onto the extended grid,
  // subnormals included (t is the ternary value of the operation).
  void finish(int t) { mpfr_subnormalize(x_, t, MPFR_RNDN); }

  // The extended encoding of a value on the extended grid.
  SoftExtended soft() const {
    const std::uint16_t sign = mpfr_signbit(x_) != 0 ? 0x8000 : 0;
    // One fixed NaN stands for all of them; sameResult does not compare a NaN's sign or payload.
    if (mpfr_nan_p(x_)) return SoftExtended::fromBits(0xFFFF, kLeadingBit | (kLeadingBit >> 1));
    if (mpfr_inf_p(x_)) return SoftExtended::fromBits(sign | 0x7FFF, kLeadingBit);
    if (mpfr_zero_p(x_)) return SoftExtended::fromBits(sign, 0);
    const long unbiased = mpfr_get_exp(x_) - 1;  // x = 1.f * 2^unbiased
    Big m;
    mpfr_abs(m.get(), x_, MPFR_RNDN);
    mpfr_mul_2si(m.get(), m.get(), 63 - unbiased, MPFR_RNDN);  // in [2^63, 2^64), exact
    Big high;
    mpfr_div_2ui(high.get(), m.get(), 32, MPFR_RNDN);
    // Rounding toward zero cuts off the top 32 bits; subtracting them leaves the low half. For 1.5
    // the scaled value is 3 * 2^62, so top is 0xC0000000 and the rest is 0.
    const std::uint64_t top = mpfr_get_ui(high.get(), MPFR_RNDZ);
    Big topPart;
    topPart.setUnsigned(top << 32);
    mpfr_sub(m.get(), m.get(), topPart.get(), MPFR_RNDN);
    const std::uint64_t significand = (top << 32) | mpfr_get_ui(m.get(), MPFR_RNDZ);
    const long biased = unbiased + kBias;
    // A subnormal has its significand shifted down to the fixed lowest exponent. For 2^-16445,
    // biased is -62 and 2^63 >> 63 gives 1. No set bit is lost as long as finish has already put
    // the value on the subnormal grid.
    if (biased <= 0) return SoftExtended::fromBits(sign, significand >> (1 - biased));
    return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | biased), significand);
  }

 private:
  mpfr_t x_;
};

// Sets the exponent range of the extended format for the whole test
// program: 1.f * 2^16383 at the top, the subnormal 2^-16445 at the bottom.
class ExtendedRange : public ::testing::Environment {
 public:
  // MPFR keeps its significand in [1/2, 1), so its exponents are one higher than those of 1.f
  // notation: 16384 stands for 2^16383 and -16444 for 2^-16445. mpfr_subnormalize also takes the
  // subnormal range from this minimum.
  void SetUp() override {
    mpfr_set_emax(16384);
    mpfr_set_emin(-16444);
  }
};
// Registration happens during static initialisation, and googletest then owns the object. The
// range is set when the tests start, so extended values should not be built in other static
// initialisers.
const auto* const kRange = ::testing::AddGlobalTestEnvironment(new ExtendedRange);

// A value written in C's hexadecimal (or decimal) notation, rounded once to
// the extended format.
SoftExtended value(const char* text) {
  // Base 0 lets the prefix of the text choose between hexadecimal and decimal; MPFR also reads the
  // words inf and nan.
  Big x;
  x.finish(mpfr_set_str(x.get(), text, 0, MPFR_RNDN));
  return x.soft();
}

std::string describe(const SoftExtended& s) {
  const Big x(s);
  char text[128];
  // Prints the raw fields as well as the value, so that a failing operand can be rebuilt exactly
  // with fromBits.
  mpfr_snprintf(text, sizeof text, "%04X:%016llX (%Ra)", s.signExponent(),
                static_cast<unsigned long long>(s.significand()), x.get());
  return text;
}
std::string describe(float f) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
  return text;
}

bool isNaN(const SoftExtended& s) {
  return (s.signExponent() & 0x7FFF) == 0x7FFF && (s.significand() << 1) != 0;
}

// Comparing fields instead of using == keeps +0 and -0 apart and does not rely on the operators
// under test.
bool sameResult(const SoftExtended& got, const SoftExtended& want) {
  if (isNaN(want)) return isNaN(got);
  return got.signExponent() == want.signExponent() && got.significand() == want.significand();
}

// Same bits, or both a NaN.
bool sameResult(float got, float want) {
  if (want != want) return got != got;
  return std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want);
}
bool sameResult(double got, double want) {
  if (want != want) return got != got;
  return std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want);
}

// Counts the mismatches of one test and keeps the first few for the report.
class Mismatches {
 public:
  void add(const std::string& what) {
    // All mismatches are counted but the text stops at eight, which keeps the report readable when
    // a fault shows up in thousands of samples.
    if (count_++ < 8) text_ += what + "\n";
  }
  int count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  int count_ = 0;
  std::string text_;
};

using MpfrBinary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

SoftExtended reference(MpfrBinary op, const SoftExtended& a, const SoftExtended& b) {
  const Big x(a);
  const Big y(b);
  Big r;
  // The ternary value says which way the 64-bit rounding went. With it, finish can round a
  // subnormal result to its fewer bits as if from the exact value, rather than rounding twice.
  r.finish(op(r.get(), x.get(), y.get(), MPFR_RNDN));
  return r.soft();
}

// Pairs one operator with the MPFR function that defines its right answer. The lambdas in the
// table capture nothing, so they convert to plain function pointers.
struct BinaryCase {
  const char* name;
  SoftExtended (*soft)(const SoftExtended&, const SoftExtended&);
  MpfrBinary ref;
};
const BinaryCase kBinaryOps[] = {
    {"+", [](const SoftExtended& a, const SoftExtended& b) { return a + b; }, mpfr_add},
    {"-", [](const SoftExtended& a, const SoftExtended& b) { return a - b; }, mpfr_sub},
    {"*", [](const SoftExtended& a, const SoftExtended& b) { return a * b; }, mpfr_mul},
    {"/", [](const SoftExtended& a, const SoftExtended& b) { return a / b; }, mpfr_div},
};

void checkBinary(const BinaryCase& op, const SoftExtended& a, const SoftExtended& b, Mismatches& bad) {
  const SoftExtended got = op.soft(a, b);
  const SoftExtended want = reference(op.ref, a, b);
  if (!sameResult(got, want)) {
    bad.add(describe(a) + " " + op.name + " " + describe(b) + ": got " + describe(got) + ", want " +
            describe(want));
  }
}

void checkConversions(const SoftExtended& s, Mismatches& bad) {
  const Big x(s);
  // MPFR rounds straight from 64 bits to the target, so a conversion that passed through an
  // intermediate width and rounded twice would show up here.
  if (!sameResult(s.toSingle(), mpfr_get_flt(x.get(), MPFR_RNDN))) bad.add("toSingle " + describe(s));
  if (!sameResult(s.toDouble(), mpfr_get_d(x.get(), MPFR_RNDN))) bad.add("toDouble " + describe(s));
  Big whole;
  // For example 1.5 and 2.5 both become 2, and -0.25 becomes -0, whose sign is compared too.
  whole.finish(mpfr_rint(whole.get(), x.get(), MPFR_RNDN));  // ties to even
  if (!sameResult(s.nearbyint(), whole.soft())) {
    bad.add("nearbyint " + describe(s) + ": got " + describe(s.nearbyint()));
  }
}

void checkComparisons(const SoftExtended& a, const SoftExtended& b, Mismatches& bad) {
  const Big x(a);
  const Big y(b);
  // Both arrays must keep the same order, because the failure message names an operator by its
  // index alone: 0 is ==, 1 is !=, then <, <=, > and >=. With a NaN operand, != is the one that
  // holds.
  const bool got[] = {a == b, a != b, a<b, a <= b, a> b, a >= b};
  const bool want[] = {mpfr_equal_p(x.get(), y.get()) != 0,   !mpfr_equal_p(x.get(), y.get()),
                       mpfr_less_p(x.get(), y.get()) != 0,    mpfr_lessequal_p(x.get(), y.get()) != 0,
                       mpfr_greater_p(x.get(), y.get()) != 0, mpfr_greaterequal_p(x.get(), y.get()) != 0};
  for (int i = 0; i < 6; ++i) {
    if (got[i] != want[i])
      bad.add("comparison " + std::to_string(i) + " of " + describe(a) + ", " + describe(b));
  }
}

class SoftExtendedTest : public ::testing::Test {
 protected:
  Mismatches bad;
  // A test that uses the fixture's member needs no assertion of its own; this check fails it if
  // anything was added.
  void TearDown() override { EXPECT_EQ(bad.count(), 0) << bad.text(); }
};

// Values where roundings tie, carry, cancel or leave a range, in the
// extended format itself, at the single and double boundaries and at the
// program's own limits.
std::vector<SoftExtended> edgeValues() {
  static const char* const kTexts[] = {
      "0",
      "1",
      "0.5",
      "1.5",
      "2.5",
      "3",
      "10",
      "0x1p63",
      "0x1p64",
      "0x1.0000000000000002p63",  // 2^63 + 1
      "0x1.fffffffffffffffep63",  // 2^64 - 1
      "0x1.fffffffffffffffep62",  // 2^63 - 0.5
      "0x1.0000000000000002p62",  // 2^62 + 1
      "0x1.fffffffffffffffep-1",  // 1 - 2^-64
      "0x1.0000000000000002p0",   // 1 + 2^-63
      "0x1p-64",
      "0x1p-65",
      "0x1.8p-65",
      "0x1p-200",
      "4294967297",  // (2^32 + 1)^2 needs 65 bits
      "4294967295",
      "0x1.fffffffffffffffep16383",   // the largest extended
      "0x1p-16382",                   // the smallest normal
      "0x1p-16445",                   // the smallest subnormal
      "0x1.fffffffffffffffcp-16383",  // the largest subnormal
      "0x1.0000000000000002p-16382",
      "0x1p-16400",
      "0x1.8p-16445",
      "0x1p8191",
      "0x1p-8191",
      "0x1.fffffep127",  // the largest single
      "0x1p-126",
      "0x1p-149",
      "0x1.ffffffp127",            // rounds to 2^128 as a single: overflow
      "0x1.fffffefffffffffep127",  // just below it
      "0x1p-150",
      "0x1.0000000000000002p-150",
      "0x1.8p-149",
      "0x1.000001p-126",
      "0x1.fffffep-127",
      "0x1.fffffffffffffp1023",  // the largest double
      "0x1p-1022",
      "0x1p-1074",
      "0x1.fffffffffffff8p1023",  // rounds to 2^1024 as a double: overflow
      "0x1p-1075",
      "0x1.8p-1074",
      "16777216",
      "16777217",
      "16777219",
      "0x1.000001p24",
      "2147483520",
      "2147483647.5",
      "2147483648",
      "2147483904",
      "32767.5",
      "32768.5",
      "3.4e38",
      "1e-45",
      "5e-46",
      "999999999999999999",
      "1e18",
      "1e-18",
      "0x1.5555555555555556p-2",  // 1/3
      "inf",
      "nan",
  };
  std::vector<SoftExtended> v;
  for (const char* text : kTexts) v.push_back(value(text));
  // The size is fixed before the loop, since appending the negated values makes the vector grow.
  // Negation also supplies -0 and the negative infinity.
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST_F(SoftExtendedTest, ArithmeticOnEdgeValuesIsCorrectlyRounded) {
  const std::vector<SoftExtended> values = edgeValues();
  for (const BinaryCase& op : kBinaryOps) {
    for (const SoftExtended& a : values) {
      // The full square includes a value with itself and with its negation, and so exact
      // cancellation, division by zero, infinity minus infinity and zero times infinity.
      for (const SoftExtended& b : values) checkBinary(op, a, b, bad);
    }
  }
}

TEST_F(SoftExtendedTest, ConversionsAndComparisonsOfEdgeValuesAreExact) {
  const std::vector<SoftExtended> values = edgeValues();
  for (const SoftExtended& a : values) {
    checkConversions(a, bad);
    for (const SoftExtended& b : values) checkComparisons(a, b, bad);
  }
}

TEST_F(SoftExtendedTest, SignedZeros) {
  const SoftExtended plus = value("0");
  const SoftExtended minus = value("-0");
  EXPECT_TRUE(plus == minus);
  EXPECT_FALSE(plus < minus || minus < plus);
  // The signs are read from the bits because == treats both zeros as equal. In rounding to
  // nearest, an exact cancellation such as 1 - 1 gives +0, while -0 + -0 stays negative.
  EXPECT_EQ((minus + minus).signExponent(), 0x8000);
  EXPECT_EQ((plus + minus).signExponent(), 0x0000);
  EXPECT_EQ((value("1") - value("1")).signExponent(), 0x0000);
  EXPECT_EQ(value("-0.25").nearbyint().signExponent(), 0x8000);
  EXPECT_TRUE(std::signbit(value("-0x1p-16440").toSingle()));
}

// Random operands of several kinds, from a fixed seed.
class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool coin() { return (rng_() & 1) != 0; }

  // Builds finite values only: an exponent field too high is lowered to the largest finite one,
  // and the leading bit is forced on for normal numbers so that the encoding is valid.
  static SoftExtended fromParts(bool negative, int biased, std::uint64_t significand) {
    if (biased <= 0) {  // a subnormal or zero
      const int shift = 1 - biased;
      // Shifting a 64-bit value by 64 or more is undefined in C++, so such an exponent gives zero
      // directly.
      return SoftExtended::fromBits(negative ? 0x8000 : 0, shift >= 64 ? 0 : significand >> shift);
    }
    if (biased >= 0x7FFF) biased = 0x7FFE;
    return SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased),
                                  significand | kLeadingBit);
  }

  // A significand whose low bits are mostly zeros or ones, so that
  // narrowing to `keep` bits meets ties and carries often.
  std::uint64_t patterned(int keep) {
    std::uint64_t s = bits();
    // Outside 1 to 63 there is no cut inside the significand, and the shifts below would be out of
    // range. The nearbyint samples do pass such values.
    if (keep >= 64 || keep <= 0) return s;
    const int below = 64 - keep;
    const std::uint64_t mask = (std::uint64_t{1} << below) - 1;
    switch (uniform(0, 4)) {
      case 0:
        // With keep = 61, three bits lie below the cut: this case makes them 100, and the
        // following ones 111, 101 and 011.
        return (s & ~mask) | (std::uint64_t{1} << (below - 1));  // exact tie
      case 1:
        return (s & ~mask) | mask;  // just below a carry
      case 2:
        return (s & ~mask) | (std::uint64_t{1} << (below - 1)) | 1;  // just above a tie
      case 3:
        return (s & ~mask) | ((std::uint64_t{1} << (below - 1)) - 1);  // just below a tie
      default:
        return s;
    }
  }

  float finiteSingle() {
    for (;;) {
      const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
      // The difference is 0 for a finite value and NaN for an infinity or a NaN, so those patterns
      // are drawn again.
      if (f - f == 0) return f;
    }
  }

  // Picks one of eight kinds with equal chance. The result is finite whichever kind is drawn;
  // infinities and NaNs enter the arithmetic tests through edgeValues instead.
  SoftExtended any() {
    const bool negative = coin();
    switch (uniform(0, 7)) {
      case 0:
        return fromParts(negative, uniform(0, 0x7FFE), bits());
      case 1:
        return fromParts(negative, kBias + uniform(-80, 80), bits());
      case 2:
        return fromParts(negative, kBias + uniform(-80, 80), patterned(uniform(1, 63)));
      case 3:
        return fromParts(negative, uniform(-64, 80), patterned(uniform(1, 63)));  // subnormal edge
      case 4:
        return fromParts(negative, 0x7FFE - uniform(0, 80), bits());  // overflow edge
      case 5: {
        Big x;
        mpfr_set_flt(x.get(), finiteSingle(), MPFR_RNDN);
        return x.soft();
      }
      case 6: {
        Big x;
        // The random shift varies the magnitude; at 63 it leaves 0 or -1.
        x.setSigned(static_cast<std::int64_t>(bits()) >> uniform(0, 63));
        return x.soft();
      }
      default: {
        // around the single and double limits
        static constexpr int kEdges[] = {-1075, -1074, -1022, -150, -149, -126, 24, 31, 127, 128, 1023, 1024};
        const int e = kEdges[uniform(0, 11)] + uniform(-2, 2);
        // 24 and 53 are the significand widths of single and double, so the ties fall where those
        // conversions round.
        return fromParts(negative, kBias + e, patterned(coin() ? 24 : 53));
      }
    }
  }

  // A value close to x in magnitude: the alignments and cancellations of a sum.
  SoftExtended near(const SoftExtended& x) {
    const int biased = x.signExponent() & 0x7FFF;
    // Zero, an infinity and a NaN have no useful exponent to stay close to, so an unrelated value
    // is drawn.
    if (biased == 0x7FFF || x.significand() == 0) return any();
    std::uint64_t significand = x.significand();
    if (coin()) {
      // A shift by k leaves the top k bits equal to those of x, so subtraction cancels anything
      // from a single bit to almost the whole significand.
      significand ^= bits() >> uniform(1, 64 - 1);  // same top bits
    } else {
      significand = patterned(uniform(1, 63));
    }
    // Exponent gaps of up to 70 go beyond the 64 bits of the significand, covering operands so
    // small that they affect the sum only through rounding.
    return fromParts(coin(), biased + uniform(-70, 70), significand);
  }

 private:
  std::mt19937_64 rng_;
};

TEST_F(SoftExtendedTest, RandomArithmeticIsCorrectlyRounded) {
  // The seed is fixed so that a failure can be repeated. Adding or removing a draw shifts all the
  // operands after it.
  Sampler sample(20240607);
  for (const BinaryCase& op : kBinaryOps) {
    for (int i = 0; i < 400000; ++i) {
      const SoftExtended a = sample.any();
      const SoftExtended b = sample.coin() ? sample.any() : sample.near(a);
      checkBinary(op, a, b, bad);
    }
  }
}

TEST_F(SoftExtendedTest, RandomConversionsAndComparisonsAreExact) {
  Sampler sample(8675309);
  for (int i = 0; i < 300000; ++i) {
    const SoftExtended a = sample.any();
    checkConversions(a, bad);
    // Independent draws are hardly ever equal, so x against itself and against -x is chosen on
    // purpose in half of the cases.
    checkComparisons(a, sample.coin() ? sample.near(a) : (sample.coin() ? a : -a), bad);
    // integers with a fraction: the ties of nearbyint
    const int e = sample.uniform(-3, 66);
    // A value in [2^e, 2^(e+1)) has e + 1 integer bits, so the pattern starts just below the units
    // place. With e = 3 this gives ties such as 8.5, which goes to 8, and 9.5, which goes to 10.
    checkConversions(Sampler::fromParts(sample.coin(), kBias + e, sample.patterned(e + 1)), bad);
  }
}

TEST_F(SoftExtendedTest, ConstructionIsExact) {
  Sampler sample(31337);
  Big x;
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t r = sample.bits();
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(r));
    const auto d = std::bit_cast<double>(r);
    const int shift = sample.uniform(0, 63);
    const auto i64 = static_cast<std::int64_t>(r) >> shift;
    const std::uint64_t u64 = r >> shift;
    const auto i32 = static_cast<int>(static_cast<std::int32_t>(r));
    // No finish is needed in this test: the significands of single, double and 64-bit integers all
    // fit in 64 bits, and even the smallest double, 2^-1074, is a normal number here.
    mpfr_set_flt(x.get(), f, MPFR_RNDN);
    if (!sameResult(SoftExtended(f), x.soft())) bad.add("float " + describe(f));
    mpfr_set_d(x.get(), d, MPFR_RNDN);
    if (!sameResult(SoftExtended(d), x.soft())) bad.add("double " + std::to_string(r));
    x.setSigned(i64);
    if (!sameResult(SoftExtended(i64), x.soft())) bad.add("int64 " + std::to_string(i64));
    x.setUnsigned(u64);
    if (!sameResult(SoftExtended(u64), x.soft())) bad.add("uint64 " + std::to_string(u64));
    x.setSigned(i32);
    if (!sameResult(SoftExtended(i32), x.soft())) bad.add("int " + std::to_string(i32));
  }
  // The ends of the integer ranges and the two zeros are checked by name, as random bits seldom
  // produce them.
  EXPECT_TRUE(sameResult(SoftExtended(INT64_MIN), value("-0x1p63")));
  EXPECT_TRUE(sameResult(SoftExtended(UINT64_MAX), value("0x1.fffffffffffffffep63")));
  EXPECT_TRUE(sameResult(SoftExtended(-0.0), value("-0")));
  EXPECT_TRUE(sameResult(SoftExtended(0), value("0")));
}

// The program's own expressions, each stored to a single at the end.
float refMiddleTerm(float q1, float p1, float p2, float q2) {
  Big a;
  Big b;
  Big c;
  Big d;
  mpfr_set_flt(a.get(), q1, MPFR_RNDN);
  mpfr_set_flt(b.get(), p2, MPFR_RNDN);
  mpfr_set_flt(c.get(), p1, MPFR_RNDN);
  mpfr_set_flt(d.get(), q2, MPFR_RNDN);
  // A product of two singles has at most 48 bits and is exact, so the sum is the first step that
  // can round. The reference rounds that sum to 64 bits and then to a single, as the tested
  // expression does; going straight to 24 bits could give another answer.
  a.finish(mpfr_mul(a.get(), a.get(), b.get(), MPFR_RNDN));
  c.finish(mpfr_mul(c.get(), c.get(), d.get(), MPFR_RNDN));
  a.finish(mpfr_add(a.get(), a.get(), c.get(), MPFR_RNDN));
  return mpfr_get_flt(a.get(), MPFR_RNDN);
}
float refFigure(float q) {
  Big a;
  Big b;
  mpfr_set_flt(b.get(), q, MPFR_RNDN);
  // Multiplying by 16 changes the exponent alone, and the square fits in 48 bits, so only the
  // store to a single rounds. For q = 1e20 the wide value is finite but the single becomes
  // infinity.
  a.finish(mpfr_mul_ui(a.get(), b.get(), 16, MPFR_RNDN));
  a.finish(mpfr_mul(a.get(), a.get(), b.get(), MPFR_RNDN));
  return mpfr_get_flt(a.get(), MPFR_RNDN);
}
float refQuotient(float x, float y) {
  Big a;
  Big b;
  mpfr_set_flt(a.get(), x, MPFR_RNDN);
  mpfr_set_flt(b.get(), y, MPFR_RNDN);
  // The quotient is rounded twice, to 64 bits and then to 24. Zero divisors do occur in the
  // samples: x / 0 gives an infinity and 0 / 0 a NaN, which matches any other NaN.
  a.finish(mpfr_div(a.get(), a.get(), b.get(), MPFR_RNDN));
  return mpfr_get_flt(a.get(), MPFR_RNDN);
}

// A single of the kinds the search meets: whole numbers (exact or already
// rounded beyond 2^24) or any finite value.
float programSingle(Sampler& sample) {
  const bool negative = sample.coin();
  float f = 0;
  switch (sample.uniform(0, 2)) {
    case 0:
      // A shift of at least 40 leaves 24 bits or fewer, so the conversion is exact; the next case
      // keeps up to 63 bits and usually rounds.
      f = static_cast<float>(sample.bits() >> sample.uniform(40, 63));
      break;
    case 1:
      f = static_cast<float>(sample.bits() >> sample.uniform(1, 63));
      break;
    default:
      f = sample.finiteSingle();
      break;
  }
  return negative ? -f : f;
}

TEST_F(SoftExtendedTest, ProgramExpressionsAreCorrectlyRounded) {
  Sampler sample(4242);
  for (int i = 0; i < 300000; ++i) {
    const float q1 = programSingle(sample);
    const float p1 = programSingle(sample);
    const float p2 = programSingle(sample);
    const float q2 = programSingle(sample);
    const float middle = (SoftExtended(q1) * p2 + SoftExtended(p1) * q2).toSingle();
    if (!sameResult(middle, refMiddleTerm(q1, p1, p2, q2))) {
      bad.add("middle term of " + describe(q1) + " " + describe(p1) + " " + describe(p2) + " " +
              describe(q2));
    }
    if (!sameResult((SoftExtended(16.0f) * q1 * q1).toSingle(), refFigure(q1))) {
      bad.add("figure of " + describe(q1));
    }
    if (!sameResult((SoftExtended(p1) / p2).toSingle(), refQuotient(p1, p2))) {
      bad.add("quotient " + describe(p1) + " / " + describe(p2));
    }
  }
}

// The value of a typed number: up to 18 digits scaled by a power of ten in
// the wide format, rounded to a double and then to a single.
TEST_F(SoftExtendedTest, DecimalScalingIsCorrectlyRounded) {
  constexpr int kMaxPower = 4960;  // beyond the extended range on purpose
  std::vector<SoftExtended> softPower{SoftExtended(1)};
  std::vector<SoftExtended> refPower{value("1")};
  Big power;
  mpfr_set_ui(power.get(), 1, MPFR_RNDN);
  for (int k = 1; k <= kMaxPower; ++k) {
    // Index k holds 10^k as repeated multiplication yields it. Up to 10^27 this is exact; beyond
    // that rounding errors build up, and both tables must build them up alike. Past 10^4932 the
    // entries are infinite.
    softPower.push_back(softPower.back() * SoftExtended(10));
    power.finish(mpfr_mul_ui(power.get(), power.get(), 10, MPFR_RNDN));
    refPower.push_back(power.soft());
    if (!sameResult(softPower.back(), refPower.back())) bad.add("10^" + std::to_string(k));
  }
  Sampler sample(1918);
  Big digitsValue;
  for (int i = 0; i < 300000; ++i) {
    // The remainder is taken before the shift. Since 10^18 is below 2^60, a shift of 59 leaves 0
    // or 1, so short numbers and zero are covered too.
    const std::uint64_t digits = sample.bits() % 1000000000000000000u >> sample.uniform(0, 59);
    // Half of the powers stay small, because most large ones would push the single to zero or
    // infinity and test little of the rounding.
    const int k = sample.coin() ? sample.uniform(0, 60) : sample.uniform(0, kMaxPower);
    const bool up = sample.coin();
    const SoftExtended s = up ? SoftExtended(digits) * softPower[k] : SoftExtended(digits) / softPower[k];
    digitsValue.setUnsigned(digits);
    const SoftExtended h = reference(up ? mpfr_mul : mpfr_div, digitsValue.soft(), refPower[k]);
    const Big hValue(h);
    const double wantDouble = mpfr_get_d(hValue.get(), MPFR_RNDN);
    // The single is made from the double on both sides, since rounding twice can differ from
    // rounding the wide value once. Comparing the double as well catches an error that the second
    // rounding would hide.
    if (!sameResult(s.toDouble(), wantDouble) ||
        !sameResult(static_cast<float>(s.toDouble()), static_cast<float>(wantDouble))) {
      bad.add(std::to_string(digits) + (up ? " * 10^" : " / 10^") + std::to_string(k));
    }
  }
}

}  // namespace
}  // namespace veskar
