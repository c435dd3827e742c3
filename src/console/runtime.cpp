// SPDX-License-Identifier: MIT
#include "console/runtime.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "console/console.h"
#include "console/line_ends.h"

namespace veskar {

std::string errorReportLine(ErrorNumber number, ErrorSite site) {
  char address[10];
  // Four hex digits, a colon, four more and the closing NUL fill the ten bytes exactly: site
  // 0x02DE gives "0ACC:02DE".
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(kErrorSegment),
                static_cast<unsigned>(site));
  std::string line(errorText(number));
  // The module name is 8 characters: "VESKAR" and two blanks.
  line += " in module VESKAR   at address ";
  line += address;
  return line;
}

void raiseRunTimeError(ErrorNumber number, ErrorSite site) { throw RunTimeError{number, site}; }

void breakAtPrompt() { throw BreakAtPrompt{}; }

// Actions run in order of registration, and the list is emptied once all have returned. A second
// call then does nothing, which runProgram relies on when output is lost after the actions have
// run.
void EndActions::run() {
  for (auto& action : actions_) action();
  actions_.clear();
}

namespace {

int runAndEnd(Console& console, EndActions& endActions, const std::function<void()>& body) {
  Host& host = console.host;
  ScreenChannel& screen = console.screen;
  bool errorFlag = false;
  bool lineEndHint = false;
  int status = 0;
  // Filled by either error handler, so that an Overflow (status 6) and a RunTimeError share the
  // one report below. A break leaves it empty and gets no address line.
  std::optional<RunTimeError> error;
  try {
    body();
  } catch (const RunTimeError& e) {
    error = e;
  } catch (const Overflow& e) {
    error = RunTimeError{ErrorNumber::overflow, e.site};
  } catch (const BreakAtPrompt&) {
    console.keys.discardPending();
    screen.writeText("*Break*");
    errorFlag = true;
    status = kBreakExitStatus;
  }
  if (error) {
    screen.writeLineEnd();
    screen.writeText(errorReportLine(error->number, error->site));
    screen.writeLineEnd();
    errorFlag = true;
    status = static_cast<int>(error->number);
    // Decided here but written after the last flush, so the note on standard error follows the
    // report.
    lineEndHint = error->number == ErrorNumber::inputPastEnd && !host.inputIsConsole() &&
                  console.lineEnds.entryRanOverLineFeed();
  }
  // Run before the closing prompt, so that the actions do not wait for a key.
  endActions.run();
  if (errorFlag && host.inputIsConsole() && host.outputIsConsole()) {
    screen.writeLineEnd();
    screen.writeText("Hit any key to return to system");
    // The prompt must be on the screen before the pause and the wait for a key.
    host.flushOut();
    host.pauseBriefly();
    // Keys pressed before or during the pause do not count.
    console.keys.discardPending();
    console.keys.waitForAnyKey();
    screen.writeLineEnd();
  }
  host.flushOut();
  if (lineEndHint) host.writeError(kLineEndHint);
  return status;
}

}  // namespace

std::string outputLostLine(int error) {
  return std::string("veskar: standard output: ") + std::strerror(error) + "\n";
}

int endForLostOutput(Host& host, const OutputLost& lost) {
  host.writeError(outputLostLine(lost.error));
  return kOutputLostExitStatus;
}

int runProgram(Console& console, EndActions& endActions, const std::function<void()>& body) {
  try {
    // runAndEnd does not catch OutputLost, so one thrown by the body or by the program end arrives
    // here, and its status replaces any error's.
    return runAndEnd(console, endActions, body);
  } catch (const OutputLost& lost) {
    // Nothing more of the dialogue can be shown: no report and no closing
    // prompt, only the end-of-program actions that have not run yet.
    endActions.run();
    return endForLostOutput(console.host, lost);
  }
}

}  // namespace veskar
