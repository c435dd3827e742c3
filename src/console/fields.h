// SPDX-License-Identifier: MIT
// Splitting and converting one typed line of line input into its fields
// (pure; no output). The prompting loop around it is lineInput
// (prompted_entry.h).
//
// A line is the fields in order, separated by commas; blanks, tabs and line
// feeds before and after each field are skipped, and anything else where a
// comma or the line's end belongs rejects the line ("Redo from start").
//
// Number field:
//   decimal  [+|-] digits [. digits] [E|e|D|d [+|-] digits] [suffix]
//            digits may be missing on either side of the point and in the
//            exponent; blanks, tabs, line feeds and carriage returns are
//            ignored anywhere inside; a field without a digit is 0.
//   hex      &H hexdigits [suffix]      octal  &O octdigits | & octdigits
//            [suffix]; H and O in either case, nothing skipped inside; read
//            as signed 16 bits while the upper 16 bits are 0 and no "&"
//            suffix follows, else as signed 32 bits.
//   suffix   "!" or "#" (no effect); "%" for a whole -32768..32767, "&" for a
//            whole -2147483648..2147483647, both without point or exponent,
//            else "Type mismatch".
//   The value keeps 18 significant digits (further ones are cut), is formed
//   in Extended, rounded to double and then to Single; one that does not
//   round to a finite Single is "Overflow", a tiny one becomes 0 or a
//   subnormal silently.
//   Examples: "1 000" is 1000, "- 5" is -5, "-.5E1" is -5, "1D2" is 100,
//   "1E" is 1, "&H1F" is 31, "&HFFFF" is -1, "&HFFFF&" is 65535, "3%" is 3,
//   "3.5%" is "Type mismatch", "1E39" is "Overflow", "1.2.3" is rejected.
//
// String field: "text up to the closing quote" (or to the line's end when
// none follows), after which only the skipped blanks may stand before the
// comma or the end; or else the text up to the next comma or the line's
// end, its trailing blanks (32 only; tabs stay) removed. "  yes  " is "yes",
// "\"  a,b \"" is "  a,b ", an empty field is the empty string.
//
// Choices of our own where the rules above leave them open:
// - "&H", "&O" or "&" with no digit after it reads as 0 and is accepted.
// - Hexadecimal or octal digits whose value passes 32 bits are the fault
//   "Overflow".
// - A "%" or "&" suffix that does not fit wins over an overflow of the same
//   field: "1E39%" and "&H100000000&" are "Type mismatch", while "1E39#" is
//   "Overflow".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/arith.h"

namespace veskar {

enum class FieldKind { number, string };

struct FieldValue {
  Single number = 0.0f;  // number fields
  std::string text;      // string fields
};

enum class LineFault { none, redo, overflow, typeMismatch };

struct ParsedLine {
  LineFault fault = LineFault::none;
  std::vector<FieldValue> values;  // one per field when fault is none
};

ParsedLine parseLine(std::string_view line, std::span<const FieldKind> fields);

}  // namespace veskar
