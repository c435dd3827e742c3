// The shape of a run's transcript: the start of the run, each entry attempt
// by attempt (the prompt, and after a rejected line the empty line, the fault
// message and "Redo from start"), each problem (one maximum products line,
// one answer or prime line, nothing but search output in between), and the
// end (after an answer other than Y or y, or with the report of the error
// that ended the run, or with "*Break*" after a Ctrl-C byte), with the
// matching exit status. With printout flag 2 the printer must have received
// exactly the trace, answer and prime lines of the screen.
#include "checks/transcript_check.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "checks/line_shapes.h"
#include "console/arith.h"
#include "console/input.h"
#include "console/runtime.h"

namespace veskar::fuzz {
namespace {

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

enum class EntryKind { flag, coefficients, continueAnswer };

constexpr std::array kOneNumber{FieldKind::number};
constexpr std::array kThreeNumbers{FieldKind::number, FieldKind::number, FieldKind::number};
constexpr std::array kOneString{FieldKind::string};

std::span<const FieldKind> fieldsOf(EntryKind entry) {
  switch (entry) {
    case EntryKind::flag:
      return kOneNumber;
    case EntryKind::coefficients:
      return kThreeNumbers;
    case EntryKind::continueAnswer:
      return kOneString;
  }
  return {};
}

ErrorSite siteOf(EntryKind entry) {
  switch (entry) {
    case EntryKind::flag:
      return ErrorSite::flagEntry;
    case EntryKind::coefficients:
      return ErrorSite::coefficientEntry;
    case EntryKind::continueAnswer:
      return ErrorSite::continueEntry;
  }
  return ErrorSite::flagEntry;
}

std::string_view promptOf(EntryKind entry, bool firstAttempt) {
  if (entry == EntryKind::coefficients) return "ENTER A,B,C ? ";
  if (!firstAttempt) return "? ";
  return entry == EntryKind::flag ? "2 = 1 + OUTPUT TO PRINTER ? "
                                  : "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
}

// The sites where arithmetic can overflow: the search bound, the search and
// the progress report (not an entry, not a printer echo).
bool isArithmeticSite(unsigned offset) {
  return offset >= static_cast<unsigned>(ErrorSite::boundProduct) &&
         offset <= static_cast<unsigned>(ErrorSite::progressIncrement);
}

bool isEchoSite(unsigned offset) {
  return offset >= static_cast<unsigned>(ErrorSite::echoTraceProduct) &&
         offset <= static_cast<unsigned>(ErrorSite::echoPrimeAfter);
}

std::string startOfRun() {
  std::string start;
  for (int i = 0; i < 5; ++i) start += "\r\n";
  start += " PROGRAM TO VE- S K A R BINOMIALS\r\n ------- -- --- - - - - ---------\r\n\r\n\r\n\r\n";
  start += "ENTER INTERMEDIATE PRINTOUT FLAG \r\n0 = PRINT OUT FINAL ANSWER ONLY \r\n";
  start += "1 = PRINT OUT ALL FACTORS CHECKED TO SCREEN\r\n2 = 1 + OUTPUT TO PRINTER ? ";
  return start;
}

class TranscriptWalk {
 public:
  TranscriptWalk(const Lines& lines, const RunRecord& run) : lines_(lines), run_(run) {}

  void run() {
    pos_ = 13;  // the banner and the menu, checked as the start of the output
    std::vector<FieldValue> flag;
    if (!readEntry(EntryKind::flag, flag)) return;
    printoutFlag_ = flag[0].number;
    if (printoutFlag_ > 2.0f) {
      printoutFlag_ = 2.0f;
      expectLine("", "the empty line after a flag above 2");
    }
    for (;;) {
      expectLine("", "the empty line before the form");
      expectLine("FORM MUST BE AX^2 + BX + C", "the form line");
      std::vector<FieldValue> coefficients;
      if (!readEntry(EntryKind::coefficients, coefficients)) return;
      if (!walkProblem()) return;
      std::vector<FieldValue> answer;
      if (!readEntry(EntryKind::continueAnswer, answer)) return;
      const std::string_view first = std::string_view(answer[0].text).substr(0, 1);
      if (first == "Y" || first == "y") continue;
      if (!(pos_ == lines_.complete.size() && lines_.tail.empty()))
        fail("output after the answer " + quoted(answer[0].text) + " that ends the run");
      if (run_.status != 0) fail("normal end with exit status " + std::to_string(run_.status));
      return;
    }
  }

  Single printoutFlag() const { return printoutFlag_; }
  bool endedByPrinter() const { return endedByPrinter_; }

 private:
  std::string where() const { return "line " + std::to_string(pos_ + 1) + ": "; }

  void expectLine(std::string_view text, std::string_view what) {
    if (pos_ >= lines_.complete.size()) fail(where() + "the output stops before " + std::string(what));
    if (lines_.complete[pos_] != text)
      fail(where() + quoted(lines_.complete[pos_]) + " where " + std::string(what) + " " + quoted(text) +
           " belongs");
    ++pos_;
  }

  // One entry, attempt by attempt, as the screen shows it. False when the
  // run ended during the entry (the ending checked here).
  bool readEntry(EntryKind entry, std::vector<FieldValue>& values) {
    for (bool first = true;; first = false) {
      const std::string_view prompt = promptOf(entry, first);
      if (pos_ == lines_.complete.size()) {
        checkBreak(prompt);
        return false;
      }
      const std::string_view line = lines_.complete[pos_];
      if (line.substr(0, prompt.size()) != prompt)
        fail(where() + quoted(line) + " where the prompt " + quoted(prompt) + " belongs");
      const std::string_view typed = line.substr(prompt.size());
      if (!isTypedText(typed)) fail(where() + quoted(typed) + " is no text the line editor returns");
      ++pos_;
      if (pos_ < lines_.complete.size()) {
        const auto report = parseReportLine(lines_.complete[pos_]);
        if (report) {
          if (!typed.empty()) fail(where() + "text shown for an entry that input ended in");
          checkEndOfInput(*report, entry);
          return false;
        }
      }
      ParsedLine parsed = parseLine(typed, fieldsOf(entry));
      if (parsed.fault == LineFault::none) {
        values = std::move(parsed.values);
        return true;
      }
      expectLine("", "the empty line after a rejected entry");
      if (parsed.fault == LineFault::overflow) expectLine("Overflow", "the fault message");
      if (parsed.fault == LineFault::typeMismatch) expectLine("Type mismatch", "the fault message");
      expectLine("Redo from start", "the answer to a rejected entry");
    }
  }

  // The lines of one problem, up to the Y/N question. False when an
  // overflow ended the run.
  bool walkProblem() {
    int figures = 0;
    int outcomes = 0;
    const std::size_t start = pos_;
    for (; pos_ < lines_.complete.size(); ++pos_) {
      const std::string_view line = lines_.complete[pos_];
      if (line.starts_with(promptOf(EntryKind::continueAnswer, true))) break;
      const auto kind = classifyScreenLine(line);
      if (!kind.has_value()) fail(where() + quoted(line) + " is no line the program writes");
      switch (kind->kind) {
        case LineKind::maxProducts:
          ++figures;
          break;
        case LineKind::factorLine:
        case LineKind::primeLine:
          ++outcomes;
          break;
        case LineKind::empty:
        case LineKind::progress:
        case LineKind::productLine:
        case LineKind::traceFactors:
        case LineKind::answerBox:
        case LineKind::factorsBox:
          break;
        case LineKind::errorReport: {
          const auto report = parseReportLine(line);
          endedByPrinter_ = report->text != errorText(ErrorNumber::overflow);
          ErrorNumber error = ErrorNumber::overflow;
          if (endedByPrinter_) {
            error = run_.printer.error;
            if (!(run_.printer.failing && printoutFlag_ == 2.0f && report->text == errorText(error) &&
                  isEchoSite(report->offset)))
              fail(where() + quoted(line) + " without a printer failing there");
          } else {
            if (!(isArithmeticSite(report->offset) && figures <= 1 && outcomes == 0))
              fail(where() + quoted(line) + " outside the bound and the search");
          }
          if (!(pos_ + 1 == lines_.complete.size() && lines_.tail.empty()))
            fail(where() + "output after the report");
          if (run_.status != static_cast<int>(error))
            fail(std::string(report->text) + " with exit status " + std::to_string(run_.status));
          return false;
        }
        default:
          fail(where() + quoted(line) + " inside a problem's output");
      }
    }
    require(pos_ > start && lines_.complete[start].empty(), "a problem does not begin with an empty line");
    if (figures != 1) fail("a problem with " + std::to_string(figures) + " maximum products lines");
    if (outcomes != 1) fail("a problem with " + std::to_string(outcomes) + " answer or prime lines");
    return true;
  }

  void checkBreak(std::string_view prompt) {
    if (lines_.tail != std::string(prompt) + "*Break*")
      fail("the output ends in " + quoted(lines_.tail) + ", not the prompt " + quoted(prompt) +
           " and *Break*");
    require(run_.consumed > 0 && run_.input[run_.consumed - 1] == '\x03', "*Break* without a Ctrl-C byte");
    if (run_.status != kBreakExitStatus) fail("break with exit status " + std::to_string(run_.status));
  }

  void checkEndOfInput(const ReportLine& report, EntryKind entry) {
    if (!(report.text == "Input past end of file" && report.offset == static_cast<unsigned>(siteOf(entry))))
      fail(where() + quoted(lines_.complete[pos_]) + " at an entry");
    if (!(pos_ + 1 == lines_.complete.size() && lines_.tail.empty()))
      fail(where() + "output after the report");
    require(run_.consumed == run_.input.size(), "input past end of file with input left");
    if (run_.status != static_cast<int>(ErrorNumber::inputPastEnd))
      fail("input past end of file with exit status " + std::to_string(run_.status));
  }

  const Lines& lines_;
  const RunRecord& run_;
  std::size_t pos_ = 0;
  Single printoutFlag_ = 0.0f;
  bool endedByPrinter_ = false;
};

// With printout flag 2 the printer gets every trace, answer and prime line of
// the screen, in order, the prime line between two empty lines; otherwise
// nothing.
std::string expectedPaper(const Lines& screen, Single printoutFlag) {
  std::string paper;
  if (printoutFlag != 2.0f) return paper;
  for (const std::string_view line : screen.complete) {
    const auto kind = classifyScreenLine(line);
    if (!kind) continue;
    switch (kind->kind) {
      case LineKind::productLine:
      case LineKind::traceFactors:
      case LineKind::factorLine:
      case LineKind::answerBox:
      case LineKind::factorsBox:
        paper.append(line).append("\r\n");
        break;
      case LineKind::primeLine:
        paper.append("\r\n").append(line).append("\r\n\r\n");
        break;
      default:
        break;
    }
  }
  return paper;
}

}  // namespace

CheckResult checkTranscript(const RunRecord& run) {
  return runChecked([&] {
    const std::string start = startOfRun();
    if (run.out.substr(0, start.size()) != start)
      fail("the run does not begin with the banner and the menu: " + quoted(run.out.substr(0, start.size())));
    const Lines lines = splitLines(run.out);
    TranscriptWalk walk(lines, run);
    walk.run();
    const std::string paper = expectedPaper(lines, walk.printoutFlag());
    if (walk.endedByPrinter()) {
      // Every byte before the failing one was sent, none after it.
      if (!(paper.size() > run.printer.failsAt && run.paper == paper.substr(0, run.printer.failsAt)))
        fail("the failing printer got " + quoted(run.paper) + " of " + quoted(paper));
      return;
    }
    if (run.paper != paper) fail("the printer got " + quoted(run.paper) + ", expected " + quoted(paper));
    if (run.printer.failing && paper.size() > run.printer.failsAt)
      fail("the printer failed at byte " + std::to_string(run.printer.failsAt) + " of " +
           std::to_string(paper.size()) + " without a report");
  });
}

}  // namespace veskar::fuzz
