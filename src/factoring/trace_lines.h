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
#include <cstdint>
#include <string>
#include <vector>

#include "factoring/search.h"
#include "numbers/number_texts.h"

namespace veskar {

class TraceLines {
 public:
  // Appends both lines to out, their number texts taken from texts;
  // returns the length of the first.
  std::size_t layOut(const Candidate& candidate, NumberTexts& texts, std::string& out);

 private:
  // The text of one field's last magnitude (its sign is set as it is
  // written): the
  // coefficients' are the same all through a problem, the first factor's all
  // through a row, the middle term's all through a pair (+m and -m).
  struct Kept {
    std::uint32_t magnitude = kNoNumberBits;
    NumberText text{};
    const NumberText& of(Single v, NumberTexts& texts);
  };
  // The texts of the second factor and its partner, by the factor: a row
  // runs through the same divisors of C as the one before.
  struct Column {
    std::uint32_t factor = kNoNumberBits;
    std::uint32_t partner = kNoNumberBits;
    NumberText factorText{};
    NumberText partnerText{};
  };
  static constexpr std::size_t kColumns = 1024;

  Kept productA_, productC_, middleTerm_, p1_, q1_;
  std::vector<Column> columns_;  // made at the first trace pair
};

}  // namespace veskar
