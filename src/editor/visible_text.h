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

std::string visibleText(std::string_view text);

}  // namespace veskar
