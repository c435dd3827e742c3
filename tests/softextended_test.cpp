// SoftExtended against the x87 unit of this machine: every result must have
// the same bits as the long double computation.
#include "console/softextended.h"

#include <fpu_control.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace veskar {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the reference must be the x87 double-extended format");

SoftExtended soft(long double x) {
  unsigned char bytes[sizeof x];
  std::memcpy(bytes, &x, sizeof x);
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  return SoftExtended::fromBits(signExponent, significand);
}

long double hard(std::uint16_t signExponent, std::uint64_t significand) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double x = 0;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

std::string describe(long double x) {
  const SoftExtended s = soft(x);
  char text[96];
  std::snprintf(text, sizeof text, "%04X:%016llX (%La)", s.signExponent(),
                static_cast<unsigned long long>(s.significand()), x);
  return text;
}
std::string describe(const SoftExtended& s) { return describe(hard(s.signExponent(), s.significand())); }

bool sameResult(const SoftExtended& got, long double want) {
  if (std::isnan(want)) return std::isnan(hard(got.signExponent(), got.significand()));
  const SoftExtended w = soft(want);
  return got.signExponent() == w.signExponent() && got.significand() == w.significand();
}

template <typename Float>
bool sameResult(Float got, Float want) {
  if (std::isnan(want)) return std::isnan(got);
  return std::memcmp(&got, &want, sizeof got) == 0;
}

// Counts the mismatches of one test and keeps the first few for the report.
class Mismatches {
 public:
  void add(const std::string& what) {
    if (count_++ < 8) text_ += what + "\n";
  }
  int count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  int count_ = 0;
  std::string text_;
};

// The reference operations, kept out of reach of constant folding.
[[gnu::noipa]] long double refAdd(long double a, long double b) { return a + b; }
[[gnu::noipa]] long double refSub(long double a, long double b) { return a - b; }
[[gnu::noipa]] long double refMul(long double a, long double b) { return a * b; }
[[gnu::noipa]] long double refDiv(long double a, long double b) { return a / b; }
[[gnu::noipa]] long double refNearbyint(long double a) { return std::nearbyint(a); }
[[gnu::noipa]] float refToSingle(long double a) { return static_cast<float>(a); }
[[gnu::noipa]] double refToDouble(long double a) { return static_cast<double>(a); }

struct BinaryCase {
  const char* name;
  SoftExtended (*soft)(const SoftExtended&, const SoftExtended&);
  long double (*ref)(long double, long double);
};
const BinaryCase kBinaryOps[] = {
    {"+", [](const SoftExtended& a, const SoftExtended& b) { return a + b; }, refAdd},
    {"-", [](const SoftExtended& a, const SoftExtended& b) { return a - b; }, refSub},
    {"*", [](const SoftExtended& a, const SoftExtended& b) { return a * b; }, refMul},
    {"/", [](const SoftExtended& a, const SoftExtended& b) { return a / b; }, refDiv},
};

void checkBinary(const BinaryCase& op, long double a, long double b, Mismatches& bad) {
  const SoftExtended got = op.soft(soft(a), soft(b));
  const long double want = op.ref(a, b);
  if (!sameResult(got, want)) {
    bad.add(describe(a) + " " + op.name + " " + describe(b) + ": got " + describe(got) + ", want " +
            describe(want));
  }
}

void checkConversions(long double x, Mismatches& bad) {
  const SoftExtended s = soft(x);
  if (!sameResult(s.toSingle(), refToSingle(x))) bad.add("toSingle " + describe(x));
  if (!sameResult(s.toDouble(), refToDouble(x))) bad.add("toDouble " + describe(x));
  if (!sameResult(s.nearbyint(), refNearbyint(x))) {
    bad.add("nearbyint " + describe(x) + ": got " + describe(s.nearbyint()));
  }
}

void checkComparisons(long double a, long double b, Mismatches& bad) {
  const SoftExtended x = soft(a);
  const SoftExtended y = soft(b);
  const bool got[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
  const bool want[] = {a == b, a != b, a<b, a <= b, a> b, a >= b};
  for (int i = 0; i < 6; ++i) {
    if (got[i] != want[i])
      bad.add("comparison " + std::to_string(i) + " of " + describe(a) + ", " + describe(b));
  }
}

class SoftExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reference is only right with 64-bit precision control and
    // round to nearest (the Linux default).
    fpu_control_t cw = 0;
    _FPU_GETCW(cw);
    ASSERT_EQ(cw & 0xF00, _FPU_EXTENDED | _FPU_RC_NEAREST);
  }
  Mismatches bad;
  void TearDown() override { EXPECT_EQ(bad.count(), 0) << bad.text(); }
};

// Values where roundings tie, carry, cancel or leave a range, in the
// extended format itself, at the single and double boundaries and at the
// program's own limits.
std::vector<long double> edgeValues() {
  const long double inf = std::numeric_limits<long double>::infinity();
  std::vector<long double> v = {
      0.0L,
      1.0L,
      0.5L,
      1.5L,
      2.5L,
      3.0L,
      10.0L,
      1.0L / 3.0L,
      0x1p63L,
      0x1p64L,
      0x1.0000000000000002p63L,  // 2^63 + 1
      0x1.fffffffffffffffep63L,  // 2^64 - 1
      0x1.fffffffffffffffep62L,  // 2^63 - 0.5
      0x1.0000000000000002p62L,  // 2^62 + 1
      0x1.fffffffffffffffep-1L,  // 1 - 2^-64
      0x1.0000000000000002p0L,   // 1 + 2^-63
      0x1p-64L,
      0x1p-65L,
      0x1.8p-65L,
      0x1p-200L,
      4294967297.0L,  // (2^32 + 1)^2 needs 65 bits
      4294967295.0L,
      LDBL_MAX,
      LDBL_MIN,
      std::numeric_limits<long double>::denorm_min(),
      LDBL_MIN - std::numeric_limits<long double>::denorm_min(),  // largest subnormal
      0x1.0000000000000002p-16382L,
      0x1p-16400L,
      0x1.8p-16445L,
      0x1p8191L,
      0x1p-8191L,
      FLT_MAX,
      FLT_MIN,
      FLT_TRUE_MIN,
      0x1.ffffffp127L,            // rounds to 2^128 as a single: overflow
      0x1.fffffefffffffffep127L,  // just below it
      0x1p-150L,
      0x1.0000000000000002p-150L,
      0x1.8p-149L,
      0x1.000001p-126L,
      0x1.fffffep-127L,
      DBL_MAX,
      DBL_MIN,
      DBL_TRUE_MIN,
      0x1.fffffffffffff8p1023L,  // rounds to 2^1024 as a double: overflow
      0x1p-1075L,
      0x1.8p-1074L,
      16777216.0L,
      16777217.0L,
      16777219.0L,
      0x1.000001p24L,
      2147483520.0L,
      2147483647.5L,
      2147483648.0L,
      2147483904.0L,
      32767.5L,
      32768.5L,
      3.4e38L,
      1e-45L,
      5e-46L,
      999999999999999999.0L,
      1e18L,
      1e-18L,
      0x1.5555555555555556p-2L,
      inf,
      std::numeric_limits<long double>::quiet_NaN(),
  };
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST_F(SoftExtendedTest, ArithmeticOnEdgeValuesMatchesX87) {
  const std::vector<long double> values = edgeValues();
  for (const BinaryCase& op : kBinaryOps) {
    for (long double a : values) {
      for (long double b : values) checkBinary(op, a, b, bad);
    }
  }
}

TEST_F(SoftExtendedTest, ConversionsAndComparisonsOfEdgeValuesMatchX87) {
  const std::vector<long double> values = edgeValues();
  for (long double a : values) {
    checkConversions(a, bad);
    for (long double b : values) checkComparisons(a, b, bad);
  }
}

TEST_F(SoftExtendedTest, SignedZeros) {
  const SoftExtended plus = soft(0.0L);
  const SoftExtended minus = soft(-0.0L);
  EXPECT_TRUE(plus == minus);
  EXPECT_FALSE(plus < minus || minus < plus);
  EXPECT_EQ((minus + minus).signExponent(), 0x8000);
  EXPECT_EQ((plus + minus).signExponent(), 0x0000);
  EXPECT_EQ((soft(1.0L) - soft(1.0L)).signExponent(), 0x0000);
  EXPECT_EQ(soft(-0.25L).nearbyint().signExponent(), 0x8000);
  EXPECT_TRUE(std::signbit(soft(-0x1p-16440L).toSingle()));
}

// Random operands of several kinds, from a fixed seed.
class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool coin() { return (rng_() & 1) != 0; }

  long double fromParts(bool negative, int biased, std::uint64_t significand) {
    if (biased <= 0) {  // a subnormal or zero
      const int shift = 1 - biased;
      return hard(negative ? 0x8000 : 0, shift >= 64 ? 0 : significand >> shift);
    }
    if (biased >= 0x7FFF) biased = 0x7FFE;
    return hard(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased),
                significand | (std::uint64_t{1} << 63));
  }

  // A significand whose low bits are mostly zeros or ones, so that
  // narrowing to `keep` bits meets ties and carries often.
  std::uint64_t patterned(int keep) {
    std::uint64_t s = bits();
    if (keep >= 64 || keep <= 0) return s;
    const int below = 64 - keep;
    const std::uint64_t mask = below == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1;
    switch (uniform(0, 4)) {
      case 0:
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
      if (std::isfinite(f)) return f;
    }
  }

  long double any() {
    const bool negative = coin();
    switch (uniform(0, 7)) {
      case 0:
        return fromParts(negative, uniform(0, 0x7FFE), bits());
      case 1:
        return fromParts(negative, 16383 + uniform(-80, 80), bits());
      case 2:
        return fromParts(negative, 16383 + uniform(-80, 80), patterned(uniform(1, 63)));
      case 3:
        return fromParts(negative, uniform(-64, 80), patterned(uniform(1, 63)));  // subnormal edge
      case 4:
        return fromParts(negative, 0x7FFE - uniform(0, 80), bits());  // overflow edge
      case 5:
        return finiteSingle();
      case 6:
        return static_cast<long double>(static_cast<std::int64_t>(bits()) >> uniform(0, 63));
      default: {
        // around the single and double limits
        static constexpr int kEdges[] = {-1075, -1074, -1022, -150, -149, -126, 24, 31, 127, 128, 1023, 1024};
        const int e = kEdges[uniform(0, 11)] + uniform(-2, 2);
        return fromParts(negative, 16383 + e, patterned(coin() ? 24 : 53));
      }
    }
  }

  // A value close to x in magnitude: the alignments and cancellations of a sum.
  long double near(long double x) {
    if (!std::isfinite(x) || x == 0) return any();
    const SoftExtended s = soft(x);
    const int biased = s.signExponent() & 0x7FFF;
    std::uint64_t significand = s.significand();
    if (coin()) {
      significand ^= bits() >> uniform(1, 64 - 1);  // same top bits
    } else {
      significand = patterned(uniform(1, 63));
    }
    return fromParts(coin(), biased + uniform(-70, 70), significand);
  }

 private:
  std::mt19937_64 rng_;
};

TEST_F(SoftExtendedTest, RandomArithmeticMatchesX87) {
  Sampler sample(20240607);
  for (const BinaryCase& op : kBinaryOps) {
    for (int i = 0; i < 400000; ++i) {
      const long double a = sample.any();
      const long double b = sample.coin() ? sample.any() : sample.near(a);
      checkBinary(op, a, b, bad);
    }
  }
}

TEST_F(SoftExtendedTest, RandomConversionsAndComparisonsMatchX87) {
  Sampler sample(8675309);
  for (int i = 0; i < 300000; ++i) {
    const long double a = sample.any();
    checkConversions(a, bad);
    checkComparisons(a, sample.coin() ? sample.near(a) : (sample.coin() ? a : -a), bad);
    // integers with a fraction: the ties of nearbyint
    const int e = sample.uniform(-3, 66);
    checkConversions(sample.fromParts(sample.coin(), 16383 + e, sample.patterned(e + 1)), bad);
  }
}

TEST_F(SoftExtendedTest, ConstructionIsExact) {
  Sampler sample(31337);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t r = sample.bits();
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(r));
    const auto d = std::bit_cast<double>(r);
    const int shift = sample.uniform(0, 63);
    const auto i64 = static_cast<std::int64_t>(r) >> shift;
    const std::uint64_t u64 = r >> shift;
    const auto i32 = static_cast<int>(static_cast<std::int32_t>(r));
    if (!sameResult(SoftExtended(f), static_cast<long double>(f))) bad.add("float " + describe(f));
    if (!sameResult(SoftExtended(d), static_cast<long double>(d))) bad.add("double " + describe(d));
    if (!sameResult(SoftExtended(i64), static_cast<long double>(i64)))
      bad.add("int64 " + std::to_string(i64));
    if (!sameResult(SoftExtended(u64), static_cast<long double>(u64)))
      bad.add("uint64 " + std::to_string(u64));
    if (!sameResult(SoftExtended(i32), static_cast<long double>(i32))) bad.add("int " + std::to_string(i32));
  }
  EXPECT_TRUE(sameResult(SoftExtended(std::numeric_limits<std::int64_t>::min()), -0x1p63L));
  EXPECT_TRUE(sameResult(SoftExtended(std::numeric_limits<std::uint64_t>::max()), 0x1.fffffffffffffffep63L));
  EXPECT_TRUE(sameResult(SoftExtended(-0.0), -0.0L));
  EXPECT_TRUE(sameResult(SoftExtended(0), 0.0L));
}

// The program's own expressions, each stored to a single at the end.
[[gnu::noipa]] float refMiddleTerm(float q1, float p1, float p2, float q2) {
  return static_cast<float>(static_cast<long double>(q1) * p2 + static_cast<long double>(p1) * q2);
}
[[gnu::noipa]] float refFigure(float b) { return static_cast<float>(16.0L * b * b); }
[[gnu::noipa]] float refQuotient(float x, float y) {
  return static_cast<float>(static_cast<long double>(x) / y);
}

// A single of the kinds the search meets: whole numbers (exact or already
// rounded beyond 2^24) or any finite value.
float programSingle(Sampler& sample) {
  const bool negative = sample.coin();
  float f = 0;
  switch (sample.uniform(0, 2)) {
    case 0:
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

TEST_F(SoftExtendedTest, ProgramExpressionsMatchX87) {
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
    if (!sameResult((SoftExtended(16.0f) * q1 * q1).toSingle(), refFigure(q1)))
      bad.add("figure of " + describe(q1));
    if (!sameResult((SoftExtended(p1) / p2).toSingle(), refQuotient(p1, p2))) {
      bad.add("quotient " + describe(p1) + " / " + describe(p2));
    }
  }
}

// The value of a typed number: up to 18 digits scaled by a power of ten in
// the wide format, rounded to a double and then to a single.
TEST_F(SoftExtendedTest, DecimalScalingMatchesX87) {
  constexpr int kMaxPower = 4960;  // beyond the extended range on purpose
  std::vector<SoftExtended> softPower{SoftExtended(1)};
  std::vector<long double> hardPower{1.0L};
  for (int k = 1; k <= kMaxPower; ++k) {
    softPower.push_back(softPower.back() * SoftExtended(10));
    hardPower.push_back(refMul(hardPower.back(), 10.0L));
    if (!sameResult(softPower.back(), hardPower.back())) bad.add("10^" + std::to_string(k));
  }
  Sampler sample(1918);
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t digits = sample.bits() % 1000000000000000000u >> sample.uniform(0, 59);
    const int k = sample.coin() ? sample.uniform(0, 60) : sample.uniform(0, kMaxPower);
    const bool up = sample.coin();
    const SoftExtended s = up ? SoftExtended(digits) * softPower[k] : SoftExtended(digits) / softPower[k];
    const long double h = up ? refMul(static_cast<long double>(digits), hardPower[k])
                             : refDiv(static_cast<long double>(digits), hardPower[k]);
    const double wantDouble = refToDouble(h);
    if (!sameResult(s.toDouble(), wantDouble) ||
        !sameResult(static_cast<float>(s.toDouble()), static_cast<float>(wantDouble))) {
      bad.add(std::to_string(digits) + (up ? " * 10^" : " / 10^") + std::to_string(k));
    }
  }
}

}  // namespace
}  // namespace veskar
