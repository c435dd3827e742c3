// SPDX-License-Identifier: MIT
// Outside text (a setting, an argument) as a message may quote it: what a
// terminal would act on is shown escaped, so that the text can neither move
// the cursor, set the window's title nor forge a line of its own.
//
// Each byte below 32 and DEL (127) becomes a backslash escape: \a \b \t \n
// \v \f \r, \e for ESC, \xHH (two upper-case hex digits) for the others; so
// does a C1 control written in UTF-8 (C2 80 to C2 9F), as \u0080 to \u009F.
// The quote and the backslash are escaped too (\" and \\), so that a quoted
// text ends where its quotes say. Every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace veskar {

namespace visible_text_detail {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The letter of a control byte's short escape, or 0 where it has none.
inline char shortEscape(unsigned char byte) {
  switch (byte) {
    case 7:
      return 'a';
    case 8:
      return 'b';
    case 9:
      return 't';
    case 10:
      return 'n';
    case 11:
      return 'v';
    case 12:
      return 'f';
    case 13:
      return 'r';
    case 27:
      return 'e';
    default:
      return 0;
  }
}

inline void appendHex(std::string& out, unsigned char byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

}  // namespace visible_text_detail

inline std::string visibleText(std::string_view text) {
  using namespace visible_text_detail;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte < 32 || byte == 127) {
      out.push_back('\\');
      if (const char letter = shortEscape(byte)) {
        out.push_back(letter);
      } else {
        out.push_back('x');
        appendHex(out, byte);
      }
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control: a UTF-8 terminal acts on it as on ESC and a letter.
      out += "\\u00";
      appendHex(out, static_cast<unsigned char>(text[++i]));
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace veskar
