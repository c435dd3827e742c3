// SPDX-License-Identifier: MIT
#include "factoring/usage.h"

#include <string_view>

#include "factoring/exit_status.h"
#include "host/visible_text.h"

namespace veskar {
namespace {

// Builds the texts that answer the command line as strings and leaves the printing to the caller.
// The usage text joins fixed literals with the exit status table, which is turned into one
// sentence and wrapped here, and with the platform's printer name. The report of a wrong argument
// first picks the argument to blame, then quotes it escaped.
constexpr std::size_t kWidth = 79;

// Words joined into lines of at most kWidth characters.
std::string wrapped(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the whole
    // text again and the loop would never end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The 1 is the joining space: at column 70 a word of 8 letters still fits (79), one of 9
    // starts a new line. A word longer than the width is not split.
    if (column > 0 && column + 1 + word.size() > kWidth) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out + '\n';
}

std::string exitStatusLines() {
  std::string text = "Exit status:";
  const char* separator = " ";
  for (const ExitStatus& entry : kExitStatuses) {
    text += separator;
    text += std::to_string(entry.status);
    text += ' ';
    text += entry.meaning;
    separator = "; ";
  }
  // The full stop is added before wrapping so that it counts in the last word's width.
  return wrapped(text + ".");
}

}  // namespace

std::string usageText(std::string_view defaultPrinter) {
  return std::string(
             "Usage: veskar [--help | --version]\n"
             "\n"
             "Factors a quadratic trinomial A*X^2 + B*X + C into two binomials by an\n"
             "exhaustive search, in a fixed console dialogue: the printout flag (0, 1 or 2),\n"
             "then A,B,C for each problem, then Y or N for another problem.\n"
             "\n"
             "Input lines end with CR (Enter at a terminal; CR LF in a file or pipe;\n"
             "a line ended by LF alone does not end the entry). LF-ended lines convert\n"
             "with: sed 's/$/\\r/'\n"
             "\n") +
         exitStatusLines() +
         "\n"
         "Environment:\n"
         "  VESKAR_PRINTER          printer device path, or |command" +
         // The default's words in a piece of their own: split at the printer,
         // the text left "(defaul" in the optimised binary, which lintian
         // takes for a misspelt word.
         (" (default " + std::string(defaultPrinter) + ")\n") +
         "  VESKAR_PRINTER_TIMEOUT  seconds to wait for the printer to take a byte, and\n"
         "                          for a printer command to end at the end of the run\n"
         "\n"
         "Report bugs to the veskar developers <" VESKAR_CONTACT ">.\n";
}

std::string versionText() {
  return std::string("veskar ") + VESKAR_VERSION + "\n" + VESKAR_COPYRIGHT +
         "\nMIT License: free to use, copy, modify and distribute; NO WARRANTY.\n";
}

const char* unexpectedArgument(int argc, const char* const* argv) {
  const std::string_view first = argv[1];
  // Reads argv[1] unchecked, so argc must be above 1. "--help --version" yields "--version", "foo
  // bar" yields "foo".
  return (first == "--help" || first == "--version") && argc > 2 ? argv[2] : argv[1];
}

std::string unexpectedArgumentLine(int argc, const char* const* argv) {
  return "veskar: unexpected argument \"" + visibleText(unexpectedArgument(argc, argv)) + "\" (try --help)\n";
}

}  // namespace veskar
