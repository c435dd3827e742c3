// SPDX-License-Identifier: MIT
#include "console/prompted_entry.h"

#include "console/console.h"
#include "console/editor_driver.h"

namespace veskar {

// Loops until parseLine finds no fault; the only other way out is an exception, since readLine
// throws on a break and at the end of input.
std::vector<FieldValue> lineInput(Console& console, const Entry& entry) {
  ScreenChannel& screen = console.screen;
  for (;;) {
    // The prompt is written as it stands: no fit rule, the console wraps it.
    screen.writeText(entry.prompt);
    screen.writeText("? ");
    const std::string line = readLine(console, entry.endOfInput);
    screen.writeLineEnd();
    ParsedLine parsed = parseLine(line, entry.fields);
    switch (parsed.fault) {
      case LineFault::none:
        return std::move(parsed.values);
      case LineFault::overflow:
        screen.writeLineEnd();
        screen.writeText("Overflow");
        break;
      case LineFault::typeMismatch:
        screen.writeLineEnd();
        screen.writeText("Type mismatch");
        break;
      case LineFault::redo:
        break;
    }
    // Ends the "Overflow" or "Type mismatch" text; after a plain redo, which writes no text, it is
    // a second line end in a row.
    screen.writeLineEnd();
    screen.writeText("Redo from start");
    screen.writeLineEnd();
  }
}

}  // namespace veskar
