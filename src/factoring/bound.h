// SPDX-License-Identifier: MIT
// The search bound: how far the factor search looks (A x C), the figure of
// the " MAXIMUM POSSIBLE PRODUCTS CHECKED = " line (16 x bound x bound), and
// whether the progress report is switched on (figure above 10000).
#pragma once

#include "numbers/arith.h"

namespace veskar {

class OutputChannel;

struct SearchBound {
  Single factorBound = 0.0f;
  Single maxProducts = 0.0f;
};

// A x C, stored; "Overflow" beyond the Single range.
Single boundProduct(Single A, Single C);

// 2^4 x factorBound x factorBound as one expression, stored; "Overflow" for a
// bound of magnitude 2^62 or more.
Single maximumProducts(Single factorBound);

// The progress report is switched on by a figure strictly above 10000.
bool switchesProgressOn(Single maxProducts);

// One problem's search bound: computes both values, prints an empty line and
// the figure's line on screen, and raises progressFlag (never lowers it).
SearchBound searchBound(OutputChannel& screen, Single A, Single C, Single& progressFlag);

}  // namespace veskar
