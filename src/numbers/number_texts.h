// SPDX-License-Identifier: MIT
// The number texts of one problem's lines, each made once: a value met
// again, or its negative, takes the text kept for its magnitude. The text of
// -x is that of x with its sign position "-", since the digits are those of
// the magnitude in either case.
#pragma once

#include <cstdint>
#include <vector>

#include "numbers/arith.h"

namespace veskar {

// A number's text as formatNumber makes it, with the blank a print item adds
// after it: 3 to 14 characters.
struct NumberText {
  char text[14];
  std::uint8_t length;
};

// The bits of a NaN, the key of "no number yet": the program stores no NaN
// (an invalid operation is an error), so no value it prints has them.
inline constexpr std::uint32_t kNoNumberBits = 0xFFFFFFFFu;

// The text of value, made now.
NumberText numberText(Single value);

class NumberTexts {
 public:
  // The text of value, made at its magnitude's first call.
  NumberText of(Single value);

 private:
  struct Entry {
    std::uint32_t key;  // the magnitude's bits; kNoNumberBits for none
    NumberText text;
  };

  Entry& find(std::uint32_t key);
  // The entry of a magnitude met for the first time.
  Entry& add(std::uint32_t key, Single magnitude);
  void grow();

  std::vector<Entry> entries_;
  std::size_t used_ = 0;
};

}  // namespace veskar
