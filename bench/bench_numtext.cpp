// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>

#include "numbers/numtext.h"

namespace {

// The figures a session prints: small integers, coefficients with a few
// decimals, counts in the millions.
void BM_formatNumberTypical(benchmark::State& state) {
  const std::array<float, 8> values = {6.0f, -5.0f, 576.0f, 1.5f, 0.25f, 97344.0f, 1.6e7f, 12345678.0f};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(veskar::formatNumber(values[i++ % values.size()]));
  }
}
BENCHMARK(BM_formatNumberTypical);

// Arbitrary bit patterns: the whole exponent range, subnormals included.
void BM_formatNumberRandomBits(benchmark::State& state) {
  std::mt19937 bits(1);
  std::array<float, 4096> values{};
  for (float& v : values) {
    std::uint32_t b = 0;
    do b = bits();
    while ((b & 0x7f800000u) == 0x7f800000u);
    v = std::bit_cast<float>(b);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(veskar::formatNumber(values[i++ % values.size()]));
  }
}
BENCHMARK(BM_formatNumberRandomBits);

}  // namespace

BENCHMARK_MAIN();
