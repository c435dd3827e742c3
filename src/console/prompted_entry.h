// SPDX-License-Identifier: MIT
// Line input: one prompted entry of comma-separated fields.
//
// lineInput writes the prompt text and "? ", has the line editor read one
// line, writes a line end, and converts the fields (parseLine, fields.h). A
// bad line prints "Redo from start" (after "Overflow" or "Type mismatch" for
// a field whose value does not fit) and asks again; nothing of a rejected
// line is stored.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "console/fields.h"
#include "console/runtime.h"

namespace veskar {

struct Console;

struct Entry {
  std::string_view prompt;  // may be empty; "? " always follows
  std::span<const FieldKind> fields;
  ErrorSite endOfInput;  // where the end of redirected input is reported
};

// Runs one entry until a valid line is typed; returns one value per field.
std::vector<FieldValue> lineInput(Console& console, const Entry& entry);

}  // namespace veskar
