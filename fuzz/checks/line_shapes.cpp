/*
 * Decides whether a line of output is one the program can print, and sorts it into a LineKind.
 * classifyScreenLine compares the line with the fixed texts, then with the prompts, then tries the
 * shapes built from numbers, and lastly the error report. Each number shape runs its own Reader
 * from the start of the line, so a failed attempt leaves nothing behind for the next. Number items
 * all pass through isNumberText, which accepts one spelling per value: fixed or exponent form,
 * split by the same digit limits. Results hold views into the line or into the constant tables, so
 * the line must outlive them.
 */
#include "checks/line_shapes.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/keys.h"

namespace veskar::fuzz {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, so callers that need at least one digit check for that themselves.
bool allDigits(std::string_view s) {
  for (const char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// A byte the line editor can put into the text: a character (32 and above)
// or one of the control characters that enter the text as symbols.
bool isTextByte(unsigned char c) { return actionForByte(c) == EditAction::typeChar; }

bool isExponentBody(std::string_view body) {
  const std::size_t e = body.find('E');
  // Exactly three characters must follow the E, a sign and two digits. This also makes the later
  // reads of exponent[0] and substr(1) valid.
  if (e == std::string_view::npos || body.size() != e + 4) return false;
  const std::string_view mantissa = body.substr(0, e);
  const std::string_view exponent = body.substr(e + 1);
  if (mantissa.empty() || mantissa[0] < '1' || mantissa[0] > '9') return false;
  std::size_t digits = 1;
  if (mantissa.size() > 1) {
    // A mantissa is one digit, or one digit, a point and 1 to 6 more digits, which gives at most 7
    // significant digits. A last digit of 0 would be superfluous, so "1.50E+10" is refused.
    const std::string_view fraction = mantissa.substr(2);
    if (mantissa[1] != '.' || fraction.empty() || fraction.size() > 6 || !allDigits(fraction) ||
        fraction.back() == '0')
      return false;
    digits += fraction.size();
  }
  if ((exponent[0] != '+' && exponent[0] != '-') || !allDigits(exponent.substr(1))) return false;
  // The sign is applied separately, and two digits cannot overflow the int. The copy into a string
  // gives atoi the terminator that a view lacks.
  const int power = std::atoi(std::string(exponent.substr(1)).c_str()) * (exponent[0] == '-' ? -1 : 1);
  // Decimal exponents of a Single run from -45 (smallest subnormal) to 38.
  if (power == 0 || power < -45 || power > 38) return false;
  // Only where the fixed form does not apply.
  const long p = power + 1;
  // p is the number of digits before the point in fixed form, and digits - p the number of
  // decimals. "1E+07" has p = 8 and passes; "1E-07" has p = -6 and 1 + 6 = 7 decimals, so it
  // belongs to the fixed form and is refused, while "1.5E-07" needs 8 and passes.
  return p > 7 || static_cast<long>(digits) - p > 7;
}

bool isFixedBody(std::string_view body) {
  // Seven digits and a point are the longest fixed form.
  if (body.empty() || body.size() > 8) return false;
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  if (!allDigits(whole) || !allDigits(fraction)) return false;
  if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) return false;
  if (!whole.empty() && whole[0] == '0') return false;  // no "0" before the point, no leading zeros
  // n significant digits, p of them before the point (p <= 0: zeros after it).
  long n = 0;
  long p = 0;
  if (!whole.empty()) {
    // Trailing zeros of a whole number only place the point.
    n = static_cast<long>(fraction.empty() ? whole.find_last_not_of('0') + 1
                                           : whole.size() + fraction.size());
    p = static_cast<long>(whole.size());
  } else {
    // For ".05" the first nonzero digit is at index 1, so n = 1 and p = -1.
    const std::size_t firstNonZero = fraction.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) return false;
    n = static_cast<long>(fraction.size() - firstNonZero);
    p = -static_cast<long>(firstNonZero);
  }
  // The counterpart of the test that ends isExponentBody: the two limits of 7 must change
  // together, or some values would have two accepted forms or none. "10000000" has n = 1 but p = 8
  // and fails; ".0000001" has n - p = 1 + 6 = 7 and passes.
  return n >= 1 && n <= 7 && p <= 7 && n - p <= 7;
}

// Reads the pieces of one line from left to right.
class Reader {
 public:
  explicit Reader(std::string_view line) : rest_(line) {}

  // Consumes the text only when it matches, so a caller may try another literal after a failure,
  // as signedNumber does. substr shortens itself near the end of the line, where the comparison
  // then fails.
  bool literal(std::string_view text) {
    if (rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }

  // A number item: its text form and the blank after it.
  std::optional<double> number() {
    if (rest_.empty() || (rest_[0] != ' ' && rest_[0] != '-')) return std::nullopt;
    // The sign position is taken as read. The scan is greedy and may gather nonsense such as
    // "1-2"; isNumberText rejects that afterwards.
    std::size_t end = 1;
    while (end < rest_.size() && (isDigit(rest_[end]) || rest_[end] == '.' || rest_[end] == 'E' ||
                                  rest_[end] == '+' || rest_[end] == '-'))
      ++end;
    const std::string_view text = rest_.substr(0, end);
    // The blank after the number is required and consumed with it, so literals that follow a
    // number start after that blank. On failure nothing is consumed.
    if (end >= rest_.size() || rest_[end] != ' ' || !isNumberText(text)) return std::nullopt;
    rest_.remove_prefix(end + 1);
    const double magnitude = std::strtod(std::string(text.substr(1)).c_str(), nullptr);
    return text[0] == '-' ? -magnitude : magnitude;
  }

  // A sign text and the number it stands before: " +" exactly when the
  // number is positive.
  bool signedNumber() {
    // In " + 5 " the sign text is " +" and the item " 5 "; a negative number reads "  -5 " and
    // zero "   0 ". If the number fails, the sign text stays consumed, so callers must give up on
    // the line.
    bool plus = false;
    if (literal(" +"))
      plus = true;
    else if (!literal("  "))
      return false;
    const std::optional<double> value = number();
    return value && plus == (*value > 0);
  }

  bool atEnd() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Accepts, for example, " 6 X^2 + 5 X + 1 ", with the last number's blank ending the line.
bool isProductLine(std::string_view line) {
  Reader r(line);
  return r.number() && r.literal("X^2") && r.signedNumber() && r.literal("X") && r.signedNumber() &&
         r.atEnd();
}

// With "(" as the opening, "( 2 X + 1 )  ( 3 X + 1 )" matches. The opening is all that tells a
// trace line from an answer line.
bool isFactorLine(std::string_view line, std::string_view opening) {
  Reader r(line);
  return r.literal(opening) && r.number() && r.literal("X") && r.signedNumber() && r.literal(")  (") &&
         r.number() && r.literal("X") && r.signedNumber() && r.literal(")") && r.atEnd();
}

// The plus signs are fixed text here, unlike in isProductLine, so a negative coefficient stands
// after one, as in "X^2 + -3 X".
bool isPrimeLine(std::string_view line) {
  Reader r(line);
  return r.number() && r.literal("X^2 + ") && r.number() && r.literal("X + ") && r.number() &&
         r.literal(" IS PRIME") && r.atEnd();
}

std::optional<double> figureOf(std::string_view line) {
  Reader r(line);
  if (!r.literal(" MAXIMUM POSSIBLE PRODUCTS CHECKED = ")) return std::nullopt;
  const std::optional<double> figure = r.number();
  if (!figure || *figure < 0 || !r.atEnd()) return std::nullopt;
  return figure;
}

// Progress counts: every 10 up to 90, every 100 up to 900, then every 1000.
std::optional<double> progressCountOf(std::string_view line) {
  Reader r(line);
  const std::optional<double> count = r.number();
  if (!count || !r.literal(" PRODUCTS CHECKED SO FAR") || !r.atEnd()) return std::nullopt;
  // The step follows from the count itself: 250 gets step 100, leaves 50 and is refused. Counts of
  // eight digits arrive in exponent form, so "1.6777E+07" reads as 16777000 and passes.
  const double step = *count < 100 ? 10 : *count < 1000 ? 100 : 1000;
  if (*count < 10 || *count > 16777216 || std::fmod(*count, step) != 0) return std::nullopt;
  return count;
}

struct FixedLine {
  std::string_view text;
  LineKind kind;
};

constexpr std::array kFixedLines{
    FixedLine{"", LineKind::empty},
    FixedLine{" PROGRAM TO VE- S K A R BINOMIALS", LineKind::banner},
    FixedLine{" ------- -- --- - - - - ---------", LineKind::banner},
    FixedLine{"ENTER INTERMEDIATE PRINTOUT FLAG ", LineKind::banner},
    FixedLine{"0 = PRINT OUT FINAL ANSWER ONLY ", LineKind::banner},
    FixedLine{"1 = PRINT OUT ALL FACTORS CHECKED TO SCREEN", LineKind::banner},
    FixedLine{"FORM MUST BE AX^2 + BX + C", LineKind::form},
    FixedLine{"Redo from start", LineKind::redo},
    FixedLine{"Overflow", LineKind::overflowFault},
    FixedLine{"Type mismatch", LineKind::typeMismatch},
    FixedLine{"*******************************", LineKind::answerBox},
    FixedLine{"*         ANSWER FOR          *", LineKind::answerBox},
    FixedLine{"***********", LineKind::factorsBox},
    FixedLine{"* FACTORS *", LineKind::factorsBox},
};

struct PromptLine {
  std::string_view prompt;
  LineKind kind;
};

// No prompt here is the beginning of another, so a line can match one entry at most and their
// order does not matter.
constexpr std::array kPrompts{
    PromptLine{"2 = 1 + OUTPUT TO PRINTER ? ", LineKind::flagPrompt},
    PromptLine{"ENTER A,B,C ? ", LineKind::coefficientPrompt},
    PromptLine{"DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ", LineKind::continuePrompt},
    PromptLine{"? ", LineKind::rePrompt},
};

// "Overflow" is also a fixed line: alone it is the entry fault, and followed by the module and
// address it is an error report.
constexpr std::array kErrorTexts{
    std::string_view{"Overflow"},           std::string_view{"Device timeout"},
    std::string_view{"Device fault"},       std::string_view{"Out of paper"},
    std::string_view{"Device I/O error"},   std::string_view{"Input past end of file"},
    std::string_view{"Device unavailable"},
};

}  // namespace

bool isTypedText(std::string_view text) {
  if (text.size() > kMaxLineLength) return false;
  for (const char c : text)
    if (!isTextByte(static_cast<unsigned char>(c))) return false;
  return true;
}

bool isNumberText(std::string_view text) {
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) return false;
  const std::string_view body = text.substr(1);
  if (body == "0") return text[0] == ' ';  // negative zero prints as " 0"
  return isFixedBody(body) || isExponentBody(body);
}

std::optional<ReportLine> parseReportLine(std::string_view line) {
  constexpr std::string_view kMiddle = " in module VESKAR   at address 0ACC:";
  for (const std::string_view text : kErrorTexts) {
    // The exact length leaves room for just four hex digits and keeps the substr calls below
    // within the line.
    if (line.size() != text.size() + kMiddle.size() + 4 || line.substr(0, text.size()) != text ||
        line.substr(text.size(), kMiddle.size()) != kMiddle)
      continue;
    const std::string_view hex = line.substr(text.size() + kMiddle.size());
    unsigned offset = 0;
    for (const char c : hex) {
      const bool upperHex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
      if (!upperHex) return std::nullopt;
      // Digits sort before letters in ASCII, so one comparison separates them. "01AF" builds up as
      // 0, 1, 26, 431.
      offset = offset * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    // The text returned is the table's entry, not a view into the line.
    return ReportLine{text, offset};
  }
  return std::nullopt;
}

std::optional<ScreenLine> classifyScreenLine(std::string_view line) {
  for (const FixedLine& fixed : kFixedLines)
    if (line == fixed.text) return ScreenLine{fixed.kind, {}};
  for (const PromptLine& prompt : kPrompts) {
    if (line.substr(0, prompt.prompt.size()) == prompt.prompt) {
      const std::string_view typed = line.substr(prompt.prompt.size());
      // A prompt followed by bytes that cannot be typed does not match; an empty typed text does.
      if (isTypedText(typed)) return ScreenLine{prompt.kind, typed};
    }
  }
  // The test is on the optional, not on its value, so a figure of 0 still counts.
  if (const auto figure = figureOf(line)) return ScreenLine{LineKind::maxProducts, {}, *figure};
  if (const auto count = progressCountOf(line)) return ScreenLine{LineKind::progress, {}, *count};
  if (isProductLine(line)) return ScreenLine{LineKind::productLine, {}};
  if (isFactorLine(line, " FACTORS: (")) return ScreenLine{LineKind::traceFactors, {}};
  if (isFactorLine(line, "(")) return ScreenLine{LineKind::factorLine, {}};
  if (isPrimeLine(line)) return ScreenLine{LineKind::primeLine, {}};
  if (parseReportLine(line)) return ScreenLine{LineKind::errorReport, {}};
  return std::nullopt;
}

}  // namespace veskar::fuzz
