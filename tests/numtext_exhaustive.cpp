// SPDX-License-Identifier: MIT
// Proves formatNumber on every finite float: all 2^32 bit patterns except
// NaNs and infinities, compared with the reference of
// tests/support/numtext_reference.h.
//
// The reference runs once per magnitude; the production function runs on
// both signs, the negative text being expected as "-" plus the positive
// body (and " 0" for negative zero).
//
// VESKAR_EXHAUSTIVE_LIMIT=N checks about N patterns only, taken as blocks
// spread evenly over the whole range, for a quick run.

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "numbers/numtext.h"
#include "support/numtext_reference.h"

namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;
// As a bit pattern this is +infinity, so it serves as an exclusive upper bound: the patterns below
// it are zero, the subnormals and the normal floats, in ascending order.
constexpr std::uint32_t kFiniteMagnitudes = 0x7f800000u;  // +0 up to the largest finite float
constexpr std::uint32_t kBlockSize = 1u << 12;
constexpr std::uint32_t kBlockCount = kFiniteMagnitudes / kBlockSize;
// A remainder would leave the largest floats outside every block, unchecked even in a full run.
static_assert(kFiniteMagnitudes % kBlockSize == 0);
constexpr int kMaxReported = 20;

// One instance is shared by main and all workers. A block is claimed through nextBlock before it
// is checked, so progress has to be read from finishedBlocks.
struct Tally {
  std::atomic<std::uint32_t> nextBlock{0};
  std::atomic<std::uint32_t> finishedBlocks{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex reportLock;
};

void reportMismatch(Tally& tally, std::uint32_t bits, const std::string& actual,
                    const std::string& expected) {
  // The atomic increment gives each mismatch its own number, so exactly the first 20 are printed
  // and later ones are counted without taking the lock.
  const std::uint64_t n = ++tally.mismatches;
  if (n > kMaxReported) return;
  const std::lock_guard<std::mutex> hold(tally.reportLock);
  std::printf("MISMATCH bits %08x (%.9g): got \"%s\", expected \"%s\"\n", bits,
              static_cast<double>(std::bit_cast<float>(bits)), actual.c_str(), expected.c_str());
  std::fflush(stdout);
}

void checkMagnitude(Tally& tally, std::uint32_t bits) {
  const std::string expected = veskar::reference::referenceNumberText(std::bit_cast<float>(bits));
  const std::string positive = veskar::formatNumber(std::bit_cast<float>(bits));
  if (positive != expected) reportMismatch(tally, bits, positive, expected);

  const std::string negative = veskar::formatNumber(std::bit_cast<float>(bits | kSignBit));
  // Position 0 holds the sign column, so the bodies are compared from position 1: " .5" expects
  // "-.5". The sign test must come first, because compare at position 1 throws on an empty string.
  const bool negativeRight = bits == 0 ? negative == " 0"
                                       : !negative.empty() && negative[0] == '-' &&
                                             negative.compare(1, std::string::npos, expected, 1) == 0;
  if (!negativeRight) {
    reportMismatch(tally, bits | kSignBit, negative,
                   bits == 0 ? std::string(" 0") : "-" + expected.substr(1));
  }
}

// The i-th of `selected` blocks, spread evenly over all blocks.
std::uint32_t blockIndex(std::uint32_t i, std::uint32_t selected) {
  // The product needs 64 bits, as it can far exceed 2^32. With 4 of the 522240 blocks selected,
  // the indices are 0, 130560, 261120 and 391680; with all selected, the result is i itself.
  return static_cast<std::uint32_t>(std::uint64_t{i} * kBlockCount / selected);
}

void worker(Tally& tally, std::uint32_t selected) {
  for (;;) {
    const std::uint32_t i = tally.nextBlock++;
    if (i >= selected) return;
    const std::uint32_t first = blockIndex(i, selected) * kBlockSize;
    for (std::uint32_t bits = first; bits < first + kBlockSize; ++bits) checkMagnitude(tally, bits);
    // Counted only after the whole block is compared, since main stops polling once this reaches
    // the selected number.
    ++tally.finishedBlocks;
  }
}

// The limit counts both signs and is rounded up to whole blocks of 8192 patterns: 10000 gives 2
// blocks, 16384 patterns.
std::uint32_t selectedBlocks() {
  const char* limit = std::getenv("VESKAR_EXHAUSTIVE_LIMIT");
  if (limit == nullptr || *limit == '\0') return kBlockCount;
  const unsigned long long patterns = std::strtoull(limit, nullptr, 10);
  const unsigned long long perBlock = 2ull * kBlockSize;  // both signs
  const unsigned long long blocks = (patterns + perBlock - 1) / perBlock;
  // Reached for "0" or text without a leading number; with no block at all the run would compare
  // nothing and still pass.
  if (blocks == 0) return 1;
  return blocks < kBlockCount ? static_cast<std::uint32_t>(blocks) : kBlockCount;
}

// The processors this process may run on: taskset or a container's CPU
// mask leaves fewer than the machine has, and a thread per processor of the
// machine would then only queue.
unsigned usableProcessors() {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&mask));
  }
#endif
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace

int main() {
  const std::uint32_t selected = selectedBlocks();
  const unsigned threadCount = usableProcessors();
  const std::uint64_t patterns = 2ull * selected * kBlockSize;
  std::printf("numtext exhaustive: %llu patterns (%s), %u threads\n",
              static_cast<unsigned long long>(patterns),
              selected == kBlockCount ? "every finite float" : "limited", threadCount);
  std::fflush(stdout);

  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < threadCount; ++t) threads.emplace_back(worker, std::ref(tally), selected);

  // Progress at every tenth of the work.
  std::uint32_t nextTenth = 1;
  while (tally.finishedBlocks.load() < selected) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint64_t done = tally.finishedBlocks.load();
    if (nextTenth < 10 && done * 10 >= std::uint64_t{nextTenth} * selected) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("  %u0%% after %.0f s, %llu mismatches\n", nextTenth, seconds,
                  static_cast<unsigned long long>(tally.mismatches.load()));
      std::fflush(stdout);
      while (nextTenth < 10 && done * 10 >= std::uint64_t{nextTenth} * selected) ++nextTenth;
    }
  }
  for (std::thread& t : threads) t.join();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t mismatches = tally.mismatches.load();
  std::printf(
      "checked %llu patterns in %.1f s with %u threads (%.1f ns per pattern and thread): %llu mismatches\n",
      static_cast<unsigned long long>(patterns), seconds, threadCount,
      seconds * 1e9 * threadCount / static_cast<double>(patterns),
      static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
