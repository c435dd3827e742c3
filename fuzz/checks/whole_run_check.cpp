// A whole run of the dialogue, in-process, with the input bytes as a
// redirected standard input and standard output redirected too (a script
// driving the program).
//
// Invariants: the run ends in one of its three ways with the matching exit
// status and the matching last output (a normal end after an answer that is
// not Y or y, status 0; a run-time error report, status the error number;
// "*Break*" after a Ctrl-C byte, status 130); the end-of-program actions run
// once; every line written is one the program can write, in an order the
// dialogue can produce (each entry's prompt, the fault message and
// "Redo from start" exactly when the shown line is rejected, one maximum
// products line and one answer or prime line per problem); and with printout
// flag 2 the printer receives exactly the trace, answer and prime lines of
// the screen.
//
// Work per run is bounded: the input is cut to 4096 bytes, and the run is
// given up (the input is not judged) once the maximum-products figures of its
// problems, which bound their searches, add up past a budget.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "checks/check.h"
#include "checks/line_shapes.h"
#include "console/console.h"
#include "console/host.h"
#include "console/input.h"
#include "console/print.h"
#include "console/runtime.h"
#include "factoring/dialogue.h"

namespace veskar::fuzz {
namespace {

constexpr std::size_t kLongestInput = 4096;

// A search passes its loops at most about figure / 16 times; 4e6 keeps a run
// well under a second even with the sanitizers.
constexpr double kFigureBudget = 4e6;

struct BudgetSpent {};

// Standard input and output both redirected: the echo is shown nowhere and
// no closing prompt is shown.
class ScriptHost final : public Host {
 public:
  explicit ScriptHost(std::string_view input) : input_(input) {}

  bool inputIsConsole() const override { return false; }
  bool outputIsConsole() const override { return false; }
  void writeOut(std::string_view bytes) override {
    out.append(bytes);
    watchFigures();
  }
  void flushOut() override {}
  void writeEcho(std::string_view) override {}
  int readIn() override {
    if (consumed_ == input_.size()) return kEndOfInput;
    return static_cast<unsigned char>(input_[consumed_++]);
  }
  void discardPendingInput() override {}
  void pauseBriefly() override { fail("the closing prompt was shown with both streams redirected"); }
  void waitForKey() override { fail("a key was awaited with both streams redirected"); }

  std::size_t consumed() const { return consumed_; }
  std::string out;

 private:
  void watchFigures() {
    for (std::size_t end; (end = out.find("\r\n", scanned_)) != std::string::npos; scanned_ = end + 2) {
      const auto line = classifyScreenLine(std::string_view(out).substr(scanned_, end - scanned_));
      if (line && line->kind == LineKind::maxProducts) {
        figures_ += line->number;
        if (figures_ > kFigureBudget) throw BudgetSpent{};
      }
    }
  }

  std::string_view input_;
  std::size_t consumed_ = 0;
  std::size_t scanned_ = 0;
  double figures_ = 0;
};

// The printer twin: each echoed statement is laid out on an 80-column
// channel of its own, and the bytes are kept.
class PaperChannel final : public OutputChannel {
 public:
  unsigned lineWidth() const override { return 80; }
  unsigned column() const override { return column_; }
  void writeText(std::string_view text) override {
    paper.append(text);
    column_ += static_cast<unsigned>(text.size());
  }
  void writeLineEnd() override {
    paper.append("\r\n");
    column_ = 0;
  }
  std::string paper;

 private:
  unsigned column_ = 0;
};

class RecordingPrinter final : public PrinterEcho {
 public:
  void echo(const Statement& statement, ErrorSite) override { statement.printOn(channel); }
  PaperChannel channel;
};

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
    case EntryKind::flag: return kOneNumber;
    case EntryKind::coefficients: return kThreeNumbers;
    case EntryKind::continueAnswer: return kOneString;
  }
  return {};
}

ErrorSite siteOf(EntryKind entry) {
  switch (entry) {
    case EntryKind::flag: return ErrorSite::flagEntry;
    case EntryKind::coefficients: return ErrorSite::coefficientEntry;
    case EntryKind::continueAnswer: return ErrorSite::continueEntry;
  }
  return ErrorSite::flagEntry;
}

std::string_view promptOf(EntryKind entry, bool firstAttempt) {
  if (entry == EntryKind::coefficients) return "ENTER A,B,C ? ";
  if (!firstAttempt) return "? ";
  return entry == EntryKind::flag ? "2 = 1 + OUTPUT TO PRINTER ? " : "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
}

// The sites where arithmetic can overflow: the search bound, the search and
// the progress report (not an entry, not a printer echo).
bool isArithmeticSite(unsigned offset) {
  return offset >= static_cast<unsigned>(ErrorSite::boundProduct) &&
         offset <= static_cast<unsigned>(ErrorSite::progressIncrement);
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
  TranscriptWalk(const Lines& lines, const ScriptHost& host, std::string_view input, int status)
      : lines_(lines), host_(host), input_(input), status_(status) {}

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
      require(pos_ == lines_.complete.size() && lines_.tail.empty(),
              "output after the answer " + quoted(answer[0].text) + " that ends the run");
      require(status_ == 0, "normal end with exit status " + std::to_string(status_));
      return;
    }
  }

  Single printoutFlag() const { return printoutFlag_; }

 private:
  std::string where() const { return "line " + std::to_string(pos_ + 1) + ": "; }

  void expectLine(std::string_view text, std::string_view what) {
    require(pos_ < lines_.complete.size(), where() + "the output stops before " + std::string(what));
    require(lines_.complete[pos_] == text, where() + quoted(lines_.complete[pos_]) + " where " +
                                               std::string(what) + " " + quoted(text) + " belongs");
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
      require(line.substr(0, prompt.size()) == prompt,
              where() + quoted(line) + " where the prompt " + quoted(prompt) + " belongs");
      const std::string_view typed = line.substr(prompt.size());
      require(isTypedText(typed), where() + quoted(typed) + " is no text the line editor returns");
      ++pos_;
      if (pos_ < lines_.complete.size()) {
        const auto report = parseReportLine(lines_.complete[pos_]);
        if (report) {
          require(typed.empty(), where() + "text shown for an entry that input ended in");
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
      require(kind.has_value(), where() + quoted(line) + " is no line the program writes");
      switch (kind->kind) {
        case LineKind::maxProducts: ++figures; break;
        case LineKind::factorLine:
        case LineKind::primeLine: ++outcomes; break;
        case LineKind::empty:
        case LineKind::progress:
        case LineKind::productLine:
        case LineKind::traceFactors:
        case LineKind::answerBox:
        case LineKind::factorsBox: break;
        case LineKind::errorReport: {
          const auto report = parseReportLine(line);
          require(report->text == "Overflow" && isArithmeticSite(report->offset),
                  where() + quoted(line) + " during a problem");
          require(pos_ + 1 == lines_.complete.size() && lines_.tail.empty(), where() + "output after the report");
          require(status_ == static_cast<int>(ErrorNumber::overflow),
                  "Overflow with exit status " + std::to_string(status_));
          require(figures <= 1 && outcomes == 0, where() + "Overflow after the problem's outcome");
          return false;
        }
        default:
          fail(where() + quoted(line) + " inside a problem's output");
      }
    }
    require(pos_ > start && lines_.complete[start].empty(), "a problem does not begin with an empty line");
    require(figures == 1, "a problem with " + std::to_string(figures) + " maximum products lines");
    require(outcomes == 1, "a problem with " + std::to_string(outcomes) + " answer or prime lines");
    return true;
  }

  void checkBreak(std::string_view prompt) {
    require(lines_.tail == std::string(prompt) + "*Break*",
            "the output ends in " + quoted(lines_.tail) + ", not the prompt " + quoted(prompt) + " and *Break*");
    require(host_.consumed() > 0 && input_[host_.consumed() - 1] == '\x03', "*Break* without a Ctrl-C byte");
    require(status_ == kBreakExitStatus, "break with exit status " + std::to_string(status_));
  }

  void checkEndOfInput(const ReportLine& report, EntryKind entry) {
    require(report.text == "Input past end of file" && report.offset == static_cast<unsigned>(siteOf(entry)),
            where() + quoted(lines_.complete[pos_]) + " at an entry");
    require(pos_ + 1 == lines_.complete.size() && lines_.tail.empty(), where() + "output after the report");
    require(host_.consumed() == input_.size(), "input past end of file with input left");
    require(status_ == static_cast<int>(ErrorNumber::inputPastEnd),
            "input past end of file with exit status " + std::to_string(status_));
  }

  const Lines& lines_;
  const ScriptHost& host_;
  std::string_view input_;
  int status_;
  std::size_t pos_ = 0;
  Single printoutFlag_ = 0.0f;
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

CheckResult checkWholeRun(std::string_view input) {
  return runChecked([&] {
    input = input.substr(0, kLongestInput);
    ScriptHost host(input);
    RecordingPrinter printer;
    Console console(host, &printer);
    EndActions endActions;
    int endActionRuns = 0;
    endActions.atProgramEnd([&] { ++endActionRuns; });
    int status = 0;
    try {
      status = runProgram(host, endActions, [&] { runDialogue(console); });
    } catch (const BudgetSpent&) {
      return;
    }
    require(endActionRuns == 1, "the end-of-program actions ran " + std::to_string(endActionRuns) + " times");

    const std::string start = startOfRun();
    require(host.out.compare(0, start.size(), start) == 0,
            "the run does not begin with the banner and the menu: " + quoted(host.out.substr(0, start.size())));
    const Lines lines = splitLines(host.out);
    TranscriptWalk walk(lines, host, input, status);
    walk.run();
    const std::string paper = expectedPaper(lines, walk.printoutFlag());
    require(printer.channel.paper == paper,
            "the printer got " + quoted(printer.channel.paper) + ", expected " + quoted(paper));
  });
}

}  // namespace veskar::fuzz
