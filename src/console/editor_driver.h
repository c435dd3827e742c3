// SPDX-License-Identifier: MIT
// readLine: reads the one line of a line-input attempt through the key model
// of the line editor, from the keys of standard input.
#pragma once

#include <string>

#include "console/runtime.h"

namespace veskar {

struct Console;

// Returns the text when Enter is pressed, leaving the cursor where it stood.
// Does not return on a break key (BreakAtPrompt) or at the end of standard
// input ("Input past end of file" at endOfInput).
std::string readLine(Console& console, ErrorSite endOfInput);

}  // namespace veskar
