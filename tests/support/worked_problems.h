// SPDX-License-Identifier: MIT
// The worked problems of the search tests, with printout flag 0 and the
// progress report off: what the search finds (P1, P2, Q1, Q2, or a prime),
// after how many sign combinations, and how many candidates it rejected by
// the middle term. X^2 + 5X - 6, 6X^2 + X - 1 and X^2 - 1 are found since the
// loops run to the bound's magnitude.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "numbers/arith.h"

namespace veskar::test {

struct WorkedProblem {
  Single A, B, C;
  std::optional<std::array<Single, 4>> found;
  std::uint64_t tried;
  std::uint64_t rejected;
};

using Factors = std::array<Single, 4>;

inline constexpr WorkedProblem kWorkedProblems[] = {
    {1, 5, 6, Factors{1, 2, 1, 3}, 17, 4},
    {2, 7, 3, Factors{1, 3, 2, 1}, 17, 4},
    {1, -5, 6, Factors{1, -2, 1, -3}, 20, 5},
    {3, -10, 3, Factors{1, -3, 3, -1}, 20, 5},
    {-1, -5, -6, Factors{1, 2, -1, -3}, 17, 4},
    {-6, 5, -1, Factors{2, -1, -3, 1}, 20, 5},
    {4, 4, 1, Factors{2, 1, 2, 1}, 17, 4},
    {1, -2, 1, Factors{1, -1, 1, -1}, 4, 1},
    {6, 13, 6, Factors{2, 3, 3, 2}, 97, 24},
    {2.5f, 3.5f, 1, Factors{1, 1, 2.5f, 1}, 1, 0},
    {10, 5.6f, 0.3f, Factors{2, 1, 5, 0.3f}, 49, 12},
    {1, 1, 1, std::nullopt, 16, 4},
    {1, 2, 3, std::nullopt, 32, 8},
    {1, 5, -6, Factors{1, -1, 1, 6}, 4, 1},
    {6, 1, -1, Factors{2, 1, 3, -1}, 17, 4},
    {1, 0, -1, Factors{1, 1, 1, -1}, 1, 0},
    {0, 5, 6, std::nullopt, 0, 0},
    {1, 5, 0, std::nullopt, 0, 0},
    // C rounds to 0: every F2 passes; the first combination is accepted.
    {10, 10.3f, 0.3f, Factors{1, 1, 10, 0.3f}, 1, 0},
    // A bound of 2.5: the loops run with 1 and 2 only.
    {1, 0, 2.5f, std::nullopt, 32, 8},
    {1, 3.25f, 2.5f, Factors{1, 2, 1, 1.25f}, 17, 4},
};

}  // namespace veskar::test
