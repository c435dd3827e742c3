// SPDX-License-Identifier: MIT
// The command line: the text of --help and the argument a wrong command line
// is reported by.
#pragma once

#include <string>
#include <string_view>

namespace veskar {

// The usage text --help prints: the options, the dialogue's input, every
// exit status (from the one table of them), the environment, and last the
// line saying where to report bugs. defaultPrinter is the platform's printer
// when VESKAR_PRINTER is not set.
std::string usageText(std::string_view defaultPrinter);

// The text --version prints: the version, the copyright line, the licence.
std::string versionText();

// The argument to name in the report of a command line the program does not
// take (argc > 1): the first one, or the one after a known option, which
// takes none ("--help extra" is wrong because of "extra").
const char* unexpectedArgument(int argc, const char* const* argv);

// The standard-error line of such a command line: that argument quoted, with
// what a terminal would act on escaped.
std::string unexpectedArgumentLine(int argc, const char* const* argv);

}  // namespace veskar
