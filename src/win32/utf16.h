// SPDX-License-Identifier: MIT
// The program's UTF-8 bytes as the UTF-16 the console is written in. A
// sequence cut at the end of one piece is completed by the next; a byte
// that cannot be read as UTF-8 is shown as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace veskar {

class Utf8ToUtf16 {
 public:
  // The text of bytes, and of what the last piece left unfinished.
  std::u16string convert(std::string_view bytes);

 private:
  std::string carry_;  // the start of a sequence cut off
};

}  // namespace veskar
