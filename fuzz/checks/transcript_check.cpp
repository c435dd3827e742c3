// SPDX-License-Identifier: MIT
// A run ends in exactly one of three ways, and the end is the last thing in
// the output:
// - normally, with status 0, after the answer to the Y/N question (or to its
//   re-prompt "? ") that neither begins with Y nor with y;
// - with a run-time error, with its number as the status and its report as
//   the last line; the end of input only once all input was read, a printer
//   error only from the printer that fails and once its paper reached the
//   failing byte;
// - with a break, status 130, "*Break*" right after a Ctrl-C byte was read.
// The printer gets lines of the screen, in order: what a printer that never
// fails gets in the same run, up to the failing byte. Every number printed outside the typed text is the
// number text form of the value it reads as.
#include "checks/transcript_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/fields.h"
#include "numbers/numtext.h"

namespace veskar::fuzz {
namespace {

constexpr std::string_view kQuestion = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
constexpr std::string_view kRePrompt = "? ";

struct Lines {
  std::vector<std::string_view> complete;  // each ended by CR LF
  std::string_view tail;                   // after the last CR LF
};

Lines splitLines(std::string_view out) {
  Lines lines;
  for (std::size_t end; (end = out.find("\r\n")) != std::string_view::npos; out.remove_prefix(end + 2))
    lines.complete.push_back(out.substr(0, end));
  lines.tail = out;
  return lines;
}

std::string_view lastLine(const Lines& lines) {
  return lines.complete.empty() ? std::string_view{} : lines.complete.back();
}

void checkNormalEnd(const Lines& lines) {
  const std::string_view last = lastLine(lines);
  if (!lines.tail.empty() || !(last.starts_with(kQuestion) || last.starts_with(kRePrompt)))
    fail("status 0, but the output does not end with an answer to the Y/N question: " +
         quotedBytes(lines.tail.empty() ? last : lines.tail));
  const std::string_view typed =
      last.substr(last.starts_with(kQuestion) ? kQuestion.size() : kRePrompt.size());
  constexpr std::array kOneString{FieldKind::string};
  const ParsedLine answer = parseLine(typed, kOneString);
  if (answer.fault != LineFault::none) fail("the run ended on the rejected answer " + quotedBytes(typed));
  const std::string_view first = std::string_view(answer.values[0].text).substr(0, 1);
  if (first == "Y" || first == "y") fail("the answer " + quotedBytes(typed) + " ended the run");
}

void checkBreak(const RunRecord& run, const Lines& lines) {
  if (!lines.tail.ends_with("*Break*"))
    fail("status 130, but the output ends in " + quotedBytes(lines.tail) + ", not *Break*");
  require(run.consumed > 0 && run.input[run.consumed - 1] == '\x03', "*Break* without a Ctrl-C byte");
}

// The report line of the run's last error: the error of the exit status at
// the site its address names.
void checkErrorEnd(const RunRecord& run, const Lines& lines) {
  const std::string_view last = lastLine(lines);
  const std::size_t colon = last.rfind(':');
  unsigned site = 0;
  if (colon != std::string_view::npos)
    site = std::strtoul(std::string(last.substr(colon + 1)).c_str(), nullptr, 16);
  const auto number = static_cast<ErrorNumber>(run.status);
  const std::string report =
      errorReportLine(number, static_cast<ErrorSite>(static_cast<std::uint16_t>(site)));
  if (!lines.tail.empty() || last != report)
    fail("status " + std::to_string(run.status) + ", but the output ends in " +
         quotedBytes(lines.tail.empty() ? last : lines.tail) + ", not its report");
  if (run.printer.failing && number == run.printer.error) {
    if (!(run.fullPaper.size() > run.printer.failsAt &&
          run.paper == run.fullPaper.substr(0, run.printer.failsAt)))
      fail("the printer failing at byte " + std::to_string(run.printer.failsAt) + " got " +
           quotedBytes(run.paper) + " of " + quotedBytes(run.fullPaper));
  } else if (number == ErrorNumber::inputPastEnd) {
    require(run.consumed == run.input.size(), "input past end of file with input left");
  } else if (number != ErrorNumber::overflow) {
    fail(report + " without its cause");
  }
}

// Each line the printer got stands on the screen, in the same order; a line
// cut by a failing printer is the start of one.
void checkPaper(const RunRecord& run, const Lines& screen) {
  if (run.printer.failing && run.paper.size() > run.printer.failsAt)
    fail("the printer took " + std::to_string(run.paper.size()) + " bytes, failing from byte " +
         std::to_string(run.printer.failsAt));
  const bool endedByPrinter = run.printer.failing && run.status == static_cast<int>(run.printer.error);
  if (!endedByPrinter && run.paper != run.fullPaper)
    fail("the printer got " + quotedBytes(run.paper) + ", a printer that never fails " +
         quotedBytes(run.fullPaper));
  const Lines paper = splitLines(run.paper);
  std::size_t next = 0;
  auto findOnScreen = [&](std::string_view line, bool whole) {
    for (; next < screen.complete.size(); ++next) {
      const std::string_view candidate = screen.complete[next];
      if (whole ? candidate == line : candidate.starts_with(line)) {
        ++next;
        return true;
      }
    }
    return false;
  };
  for (const std::string_view line : paper.complete)
    if (!line.empty() && !findOnScreen(line, true))
      fail("the printer got " + quotedBytes(line) + ", which the screen does not show in that place");
  // (Cut between the CR and the LF of a line end, the tail is a whole line.)
  const bool cutAtLineEnd = paper.tail.ends_with('\r');
  const std::string_view tail = paper.tail.substr(0, paper.tail.size() - (cutAtLineEnd ? 1 : 0));
  if (!paper.tail.empty() && !findOnScreen(tail, cutAtLineEnd))
    fail("the printer's last line " + quotedBytes(paper.tail) + " is no start of a screen line");
}

// A number as printed: only digits, points, E and signs, with a digit.
bool looksLikeNumber(std::string_view word) {
  bool digit = false;
  for (const char c : word) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.' && c != 'E' && c != '+' && c != '-')
      return false;
  }
  return digit && word[0] != 'E' && word[0] != '+';
}

void checkNumber(std::string_view word) {
  const std::string text(word);
  char* end = nullptr;
  // (A subnormal reads with ERANGE too: only an infinity is out of range.)
  const float value = std::strtof(text.c_str(), &end);
  const std::string expected = (word[0] == '-' ? "" : " ") + text;
  // Just below a power of ten the values of a text are closer together than
  // the floats: "1E+28" is the text of the float above 10^28, yet reads as
  // the nearer one below it, whose text is "9.999999E+27". The float the
  // text reads as, or its neighbour away from zero, has the text.
  const bool isText = !std::isinf(value) &&
                      (formatNumber(value) == expected ||
                       formatNumber(std::nextafter(value, value < 0 ? -INFINITY : INFINITY)) == expected);
  if (end != text.c_str() + text.size() || !isText)
    fail("the number " + quotedBytes(expected) + " is not the text form of the value it reads as");
}

// The words of the line before the first "? " (the typed text after it is
// the user's), split at blanks and parentheses.
void checkNumbers(std::string_view line) {
  line = line.substr(0, line.find(kRePrompt));
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ' && line[i] != '(' && line[i] != ')') continue;
    const std::string_view word = line.substr(start, i - start);
    if (!word.empty() && looksLikeNumber(word)) checkNumber(word);
    start = i + 1;
  }
}

}  // namespace

CheckResult checkTranscript(const RunRecord& run) {
  return runChecked([&] {
    const Lines lines = splitLines(run.out);
    if (run.status == 0)
      checkNormalEnd(lines);
    else if (run.status == kBreakExitStatus)
      checkBreak(run, lines);
    else
      checkErrorEnd(run, lines);
    checkPaper(run, lines);
    for (const std::string_view line : lines.complete) checkNumbers(line);
    checkNumbers(lines.tail);
  });
}

}  // namespace veskar::fuzz
