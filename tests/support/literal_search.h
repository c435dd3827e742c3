// SPDX-License-Identifier: MIT
// The factor search written as the plain nested loops it is defined by: every
// integer up to the limit, every sign combination, every step in its place.
// Slow on purpose; the reference that the real search is compared with.
#pragma once

#include "factoring/search.h"

namespace veskar::test {

SearchState literalFactorSearch(const SearchProblem& problem, SearchEvents& events);

}  // namespace veskar::test
