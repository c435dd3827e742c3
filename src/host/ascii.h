// SPDX-License-Identifier: MIT
// The ASCII letters and digits, whatever the locale: the characters of the
// editor's words, of key sequences' parameters and of number fields. Kept in
// the lowest layer, which both the editor and the number grammar may use.
#pragma once

namespace veskar {

constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace veskar
