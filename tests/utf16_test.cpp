// SPDX-License-Identifier: MIT
#include "win32/utf16.h"

#include <gtest/gtest.h>

namespace veskar {
namespace {

// Checks UTF-8 to UTF-16 conversion in two ways. The table cases each go through a fresh
// converter, so no bytes carry over between them, while the last test feeds one converter twice to
// show what it keeps between calls.
struct Utf16Case {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class Utf16Text : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Text, IsTheTextOfTheBytes) {
  EXPECT_EQ(Utf8ToUtf16().convert(GetParam().bytes), GetParam().text);
}

// Malformed input gives one U+FFFD per bad sequence, not per byte: the three bytes E0 80 80 become
// a single one, and the z after the cut E2 98 survives.
INSTANTIATE_TEST_SUITE_P(Cases, Utf16Text,
                         ::testing::Values(Utf16Case{"ascii and controls", "A\r\n\x1b[6n\x07",
                                                     u"A\r\n\x1b[6n\x07"},
                                           Utf16Case{"two bytes", "\xc3\xa9", u"\u00e9"},
                                           Utf16Case{"three bytes", "\xe2\x98\xba", u"\u263a"},
                                           Utf16Case{"four bytes", "\xf0\x9f\x98\x80", u"\xd83d\xde00"},
                                           Utf16Case{"a stray continuation byte", "a\x80z", u"a\ufffdz"},
                                           Utf16Case{"a cut sequence inside", "\xe2\x98z", u"\ufffdz"},
                                           Utf16Case{"an overlong form", "\xe0\x80\x80", u"\ufffd"},
                                           Utf16Case{"a surrogate", "\xed\xa0\x80", u"\ufffd"},
                                           Utf16Case{"a lead that starts nothing", "\xff", u"\ufffd"}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores here, so case
                           // names must be unique and hold nothing else but spaces.
                           std::string name;
                           for (const char c : std::string(info.param.name)) name += c == ' ' ? '_' : c;
                           return name;
                         });

TEST(Utf16, FinishesASequenceCutBetweenTwoWrites) {
  Utf8ToUtf16 convert;
  // E2 98 begins a three-byte character, so it is held back without a U+FFFD; BA then completes
  // U+263A.
  EXPECT_EQ(convert.convert("a\xe2\x98"), u"a");
  EXPECT_EQ(convert.convert("\xba!"), u"\u263a!");
}

}  // namespace
}  // namespace veskar
