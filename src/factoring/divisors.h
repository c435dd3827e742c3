// SPDX-License-Identifier: MIT
// The candidate factors of one search loop that pass its divisibility test.
#pragma once

#include <cstdint>
#include <vector>

namespace veskar {

// The divisors of magnitude (at least 1) that are at most limit, ascending.
std::vector<std::uint32_t> divisorsUpTo(std::uint32_t magnitude, std::uint32_t limit);

// The values 1..passes whose remainder with the rounded coefficient n is 0, in
// ascending order: the divisors of n, or every value when n is 0.
class PassingCandidates {
 public:
  PassingCandidates(std::int32_t n, std::uint32_t passes);

  std::uint32_t size() const { return every_ ? passes_ : static_cast<std::uint32_t>(divisors_.size()); }
  std::uint32_t operator[](std::uint32_t i) const { return every_ ? i + 1 : divisors_[i]; }
  // True when the coefficient rounds to 0: every value passes.
  bool everyValue() const { return every_; }
  // The index of the least passing value that is at least `value` (size()
  // when there is none).
  std::uint32_t firstAtLeast(std::uint32_t value) const;

 private:
  bool every_;
  std::uint32_t passes_;
  std::vector<std::uint32_t> divisors_;
};

}  // namespace veskar
