// SPDX-License-Identifier: MIT
// The command line: the text of --help and the argument a wrong command line
// is reported by.
#pragma once

#include <string>

namespace veskar {

// The usage text --help prints: the options, the dialogue's input, every
// exit status (from the one table of them), the environment, and last the
// line saying where to report bugs.
std::string usageText();

// The argument to name in the report of a command line the program does not
// take (argc > 1): the first one, or the one after a known option, which
// takes none ("--help extra" is wrong because of "extra").
const char* unexpectedArgument(int argc, const char* const* argv);

}  // namespace veskar
