// SPDX-License-Identifier: MIT
#include "factoring/bound.h"

#include "console/print.h"
#include "factoring/error_sites.h"

namespace veskar {

// Turns A and C into the search limit and the printed figure; each product is formed in Extended
// and narrowed to Single once, so the range check falls on the finished value.
Single boundProduct(Single A, Single C) { return storeSingle(Extended(A) * Extended(C), site::boundProduct); }

Single maximumProducts(Single factorBound) {
  return storeSingle(power(Extended(2.0f), Extended(4.0f)) * Extended(factorBound) * Extended(factorBound),
                     site::boundFigure);
}

// A bound of 25 gives 16 x 25 x 25 = 10000 and leaves progress off; 26 gives 10816 and turns it
// on.
bool switchesProgressOn(Single maxProducts) { return compare(maxProducts, 10000.0f) > 0; }

SearchBound searchBound(OutputChannel& screen, Single A, Single C, Single& progressFlag) {
  SearchBound bound;
  bound.factorBound = boundProduct(A, C);
  printString(screen, "", PrintSeparator::endOfStatement);
  // The figure can overflow after the empty line: it is computed only now.
  bound.maxProducts = maximumProducts(bound.factorBound);
  printString(screen, " MAXIMUM POSSIBLE PRODUCTS CHECKED = ", PrintSeparator::semicolon);
  printNumber(screen, bound.maxProducts, PrintSeparator::endOfStatement);
  if (switchesProgressOn(bound.maxProducts)) progressFlag = 1.0f;
  return bound;
}

}  // namespace veskar
