// SPDX-License-Identifier: MIT
#include "win32/utf16.h"

namespace veskar {
namespace {

// The length a lead byte announces; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
    // give DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::u16string Utf8ToUtf16::convert(std::string_view piece) {
  std::string bytes = carry_;
  bytes.append(piece);
  carry_.clear();
  std::u16string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t need = sequenceLength(lead);
    if (need == 1) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    if (need == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    char32_t cp = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    std::size_t k = 1;
    for (; k < need && i + k < bytes.size(); ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Only a sequence that is sound so far and runs out of bytes is kept, so the carry is at most
    // three bytes.
    if (k < need && i + k == bytes.size()) {
      carry_ = bytes.substr(i);  // to be finished by the next piece
      break;
    }
    const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
    if (k < need || overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out += u'\uFFFD';
      // Skips only the bytes accepted so far; the one that broke the sequence is read again as a
      // lead. E2 82 41 gives one U+FFFD, then "A".
      i += k;
      continue;
    }
    appendCodePoint(out, cp);
    i += need;
  }
  return out;
}

}  // namespace veskar
