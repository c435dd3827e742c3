// The lines the program can write, as shapes: fixed texts, prompts followed
// by a typed text, and the lines built from number items (the maximum
// products line, progress, trace, answer and prime lines, the error report).
#pragma once

#include <optional>
#include <string_view>

namespace veskar::fuzz {

enum class LineKind {
  empty,
  banner,      // the two banner lines and the three closed menu lines
  form,        // "FORM MUST BE AX^2 + BX + C"
  flagPrompt,  // "2 = 1 + OUTPUT TO PRINTER ? " and the typed text
  coefficientPrompt,
  continuePrompt,  // "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? " and the text
  rePrompt,        // "? " and the text, an entry with an empty prompt asked again
  redo,            // "Redo from start"
  overflowFault,   // "Overflow" before "Redo from start"
  typeMismatch,
  maxProducts,
  progress,
  productLine,
  traceFactors,
  factorLine,
  answerBox,   // the three lines of asterisks around "ANSWER FOR"
  factorsBox,  // "***********", "* FACTORS *"
  primeLine,
  errorReport,
};

struct ScreenLine {
  LineKind kind;
  std::string_view typed;  // prompts: the text after "? "
  double number = 0;       // maxProducts and progress: the figure
};

// What line this is, or nothing when the program cannot write it.
std::optional<ScreenLine> classifyScreenLine(std::string_view line);

// Whether text is a number's text form (sign character and body) as the
// program prints it: at most 7 significant digits, no superfluous zeros, the
// fixed form exactly where it applies and the exponent form elsewhere.
bool isNumberText(std::string_view text);

// Whether text is one the line editor can return: at most 255 bytes, each a
// character or a control character that enters the text.
bool isTypedText(std::string_view text);

// The error report line "<text> in module VESKAR   at address 0ACC:hhhh":
// its error text and offset.
struct ReportLine {
  std::string_view text;
  unsigned offset;
};
std::optional<ReportLine> parseReportLine(std::string_view line);

}  // namespace veskar::fuzz
