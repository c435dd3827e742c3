// SPDX-License-Identifier: MIT
// The console's character set: what the screen shows for each of the 256
// byte codes (control codes included, as symbols), and the way back from a
// typed character to its code.
#pragma once

#include <string>

namespace veskar {

// The code point shown for a byte (code 0 shows as a blank).
char32_t cp437CodePoint(unsigned char code);

// The byte that shows as the code point, for the codes a typed character can
// have: 127 to 255 (a printable ASCII character is its own code). -1 when the
// console has no such character.
int cp437TypedCode(char32_t codePoint);

}  // namespace veskar
