// SPDX-License-Identifier: MIT
// Run-time errors, break and program end.
//
// A run-time error names its place only by its ErrorSite, a number (the
// program's places are its own: factoring/error_sites.h).
//
// A run-time error or a break is thrown as an exception and unwinds to the one
// place that runs the program end (runProgram in runtime.cpp), which writes the
// report, runs the end-of-program actions, shows the closing prompt at the
// console and gives the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/overflow.h"

namespace veskar {

enum class ErrorNumber : std::uint8_t {
  overflow = 6,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  deviceIOError = 57,
  inputPastEnd = 62,
  deviceUnavailable = 68,
};

// The text of each error: its report's, and the meaning of its exit status
// (factoring/exit_status.h, --help).
constexpr std::string_view errorText(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::overflow:
      return "Overflow";
    case ErrorNumber::deviceTimeout:
      return "Device timeout";
    case ErrorNumber::deviceFault:
      return "Device fault";
    case ErrorNumber::outOfPaper:
      return "Out of paper";
    case ErrorNumber::deviceIOError:
      return "Device I/O error";
    case ErrorNumber::inputPastEnd:
      return "Input past end of file";
    case ErrorNumber::deviceUnavailable:
      return "Device unavailable";
  }
  return "Unprintable error";
}

// A site is the offset of the report's address; all places of the program
// share one segment.
inline constexpr std::uint16_t kErrorSegment = 0x0ACC;

// "Overflow in module VESKAR   at address 0ACC:02DE" (no line ends).
std::string errorReportLine(ErrorNumber number, ErrorSite site);

// An Overflow of the arithmetic is the run-time error "Overflow" at its site.
struct RunTimeError {
  ErrorNumber number;
  ErrorSite site;
};

// Ctrl-C or Ctrl-Break read by the line editor.
struct BreakAtPrompt {};

[[noreturn]] void raiseRunTimeError(ErrorNumber number, ErrorSite site);
[[noreturn]] void breakAtPrompt();

// Exit statuses: 0 after a normal end, the error number after a run-time
// error, 130 after a break, 1 when standard output could not be written.
inline constexpr int kBreakExitStatus = 130;
inline constexpr int kOutputLostExitStatus = 1;

// End-of-program actions, run in the order of registration at every end.
class EndActions {
 public:
  void atProgramEnd(std::function<void()> action) { actions_.push_back(std::move(action)); }
  void run();

 private:
  std::vector<std::function<void()>> actions_;
};

struct Console;

// Runs body (the dialogue) and then the program end, whichever way the run
// ends; returns the exit status. The report, "*Break*" and the closing prompt
// go through the console's screen channel, whose column then says whether the
// screen line was left open. When redirected input ran out over lines ended
// by LF alone, a note saying so follows on standard error (LineEndWatch).
// When standard output cannot be written (OutputLost, from the body or from
// the program end itself), the run ends at once: the end-of-program actions,
// then the line of outputLostLine on standard error, and the status
// kOutputLostExitStatus.
int runProgram(Console& console, EndActions& endActions, const std::function<void()>& body);

struct OutputLost;
class Host;

// "veskar: standard output: No space left on device" and its line end.
std::string outputLostLine(int error);
// Writes that line on standard error (where it can be written); returns
// kOutputLostExitStatus.
int endForLostOutput(Host& host, const OutputLost& lost);

}  // namespace veskar
