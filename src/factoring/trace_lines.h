// SPDX-License-Identifier: MIT
// The trace pair of a rejected candidate laid out as bytes: the product line
// and the trace factor line, each ended by CR LF, as their print statements
// lay them out from column 0. Neither line reaches the 80th column (the
// factor line is at most 78 characters), so the fit rule never breaks one
// and the layout is the items' texts side by side. The coefficient texts are
// made once per problem and a factor's once per divisor (numbers/
// number_texts.h): a long trace repeats a few texts thousands of times.
#pragma once

#include <cstddef>
#include <string>

#include "factoring/search.h"
#include "numbers/number_texts.h"

namespace veskar {

class TraceLines {
 public:
  // Appends both lines to out; returns the length of the first.
  std::size_t layOut(const Candidate& candidate, std::string& out);

 private:
  // The text of one field's last value: the coefficients' are the same all
  // through a problem, the first factor's all through a row.
  struct Kept {
    Single value = 0.0f;
    NumberText text{};
    bool valid = false;
    const NumberText& of(Single v, NumberTexts& texts);
  };

  NumberTexts texts_;
  Kept productA_, productC_, p1_, q1_;
};

}  // namespace veskar
