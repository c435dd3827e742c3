// SPDX-License-Identifier: MIT
// Line input: one typed line parsed for one of the program's entry shapes.
//
// Input: the first byte picks the shape (one number, three numbers, one
// string), the rest is the line. Invariants: a rejected line yields no
// values; an accepted one yields one value per field, every number finite
// and every string a piece of the line; the values written back as a
// canonical line parse to the same values, bit for bit; and the whole
// prompted entry on an in-memory console shows the line, stores nothing of a
// rejected line (the next good line's values come back) and prints the fault
// message the parse gave.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "checks/check.h"
#include "console/console.h"
#include "console/prompted_entry.h"
#include "editor/key_bindings.h"
#include "factoring/error_sites.h"
#include "twins/memory_host.h"
#include "twins/unused_printer.h"

namespace veskar::fuzz {
namespace {

struct Shape {
  std::string_view name;
  std::span<const FieldKind> fields;
  std::string_view prompt;
  std::string_view fallbackLine;  // a good line, typed after a rejected one
};

constexpr std::array kOneNumber{FieldKind::number};
constexpr std::array kThreeNumbers{FieldKind::number, FieldKind::number, FieldKind::number};
constexpr std::array kOneString{FieldKind::string};

constexpr std::array kShapes{
    Shape{"one number", kOneNumber, "", "7"},
    Shape{"three numbers", kThreeNumbers, "ENTER A,B,C ", "1,2,3"},
    Shape{"one string", kOneString, "", "n"},
};

bool sameValues(const std::vector<FieldValue>& a, const std::vector<FieldValue>& b,
                std::span<const FieldKind> fields) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fields[i] == FieldKind::number
            ? std::bit_cast<std::uint32_t>(a[i].number) != std::bit_cast<std::uint32_t>(b[i].number)
            : a[i].text != b[i].text)
      return false;
  }
  return true;
}

// A line that must give the same values: numbers with 9 significant digits
// (enough to name every Single exactly), strings in quotes unless they hold a
// quote themselves (then they came unquoted and stand as they are). Also the
// values' form in the failure messages.
std::string canonicalLine(const std::vector<FieldValue>& values, std::span<const FieldKind> fields) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) line += ',';
    if (fields[i] == FieldKind::number) {
      char text[32];
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(values[i].number));
      line += text;
    } else if (values[i].text.find('"') == std::string::npos) {
      line += '"' + values[i].text + '"';
    } else {
      line += values[i].text;
    }
  }
  return line;
}

std::string_view faultMessage(LineFault fault) {
  switch (fault) {
    case LineFault::overflow:
      return "\r\nOverflow";
    case LineFault::typeMismatch:
      return "\r\nType mismatch";
    default:
      return "";
  }
}

// Whether every byte of the line is typed into the text as it stands, so that
// the line editor hands the line to line input unchanged.
bool typesAsItStands(std::string_view line) {
  if (line.size() > kMaxLineLength) return false;
  for (const char c : line)
    if (actionForByte(static_cast<unsigned char>(c)) != EditAction::typeChar) return false;
  return true;
}

void checkEntry(const Shape& shape, std::string_view line, const ParsedLine& parsed) {
  test::MemoryHost host(std::string(line) + "\r" + std::string(shape.fallbackLine) + "\r");
  Console console(host, test::unusedPrinter());
  std::vector<FieldValue> got;
  try {
    got = lineInput(console, {shape.prompt, shape.fields, site::flagEntry});
  } catch (const RunTimeError&) {
    fail("the entry took neither the line nor the good line after it");
  }
  const std::string promptLine = std::string(shape.prompt) + "? " + std::string(line) + "\r\n";
  if (parsed.fault == LineFault::none) {
    if (!sameValues(got, parsed.values, shape.fields))
      fail("the entry stored " + quotedBytes(canonicalLine(got, shape.fields)) + ", the parse gave " +
           quotedBytes(canonicalLine(parsed.values, shape.fields)));
    if (host.out != promptLine) fail("accepted entry showed " + quotedBytes(host.out));
    return;
  }
  const ParsedLine fallback = parseLine(shape.fallbackLine, shape.fields);
  if (!sameValues(got, fallback.values, shape.fields))
    fail("after a rejected line the entry stored " + quotedBytes(canonicalLine(got, shape.fields)));
  const std::string expected = promptLine + std::string(faultMessage(parsed.fault)) +
                               "\r\nRedo from start\r\n" + std::string(shape.prompt) + "? " +
                               std::string(shape.fallbackLine) + "\r\n";
  if (host.out != expected)
    fail("rejected entry showed " + quotedBytes(host.out) + ", expected " + quotedBytes(expected));
}

}  // namespace

CheckResult checkLineInput(std::string_view input) {
  return runChecked([&] {
    if (input.empty()) return;
    const Shape& shape = kShapes[static_cast<unsigned char>(input[0]) % kShapes.size()];
    const std::string_view line = input.substr(1);
    const std::string context = std::string(shape.name) + " from " + quotedBytes(line) + ": ";

    const ParsedLine parsed = parseLine(line, shape.fields);
    if (parsed.fault != LineFault::none) {
      if (!parsed.values.empty()) fail(context + "a rejected line gave values");
    } else {
      if (parsed.values.size() != shape.fields.size()) fail(context + "wrong number of values");
      for (std::size_t i = 0; i < shape.fields.size(); ++i) {
        if (shape.fields[i] == FieldKind::number) {
          if (!std::isfinite(parsed.values[i].number)) fail(context + "a number field is not finite");
        } else {
          if (line.find(parsed.values[i].text) == std::string_view::npos)
            fail(context + "string " + quotedBytes(parsed.values[i].text) + " is not a piece of the line");
        }
      }
      const std::string again = canonicalLine(parsed.values, shape.fields);
      const ParsedLine reparsed = parseLine(again, shape.fields);
      if (!(reparsed.fault == LineFault::none && sameValues(reparsed.values, parsed.values, shape.fields)))
        fail(context + "the values written as " + quotedBytes(again) + " parse differently");
    }
    if (typesAsItStands(line)) {
      try {
        checkEntry(shape, line, parsed);
      } catch (const Violation& v) {
        fail(context + v.what);
      }
    }
  });
}

}  // namespace veskar::fuzz
