#include "console/runtime.h"

namespace veskar {

std::string_view errorText(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::overflow: return "Overflow";
    case ErrorNumber::deviceTimeout: return "Device timeout";
    case ErrorNumber::deviceFault: return "Device fault";
    case ErrorNumber::outOfPaper: return "Out of paper";
    case ErrorNumber::deviceIOError: return "Device I/O error";
    case ErrorNumber::inputPastEnd: return "Input past end of file";
    case ErrorNumber::deviceUnavailable: return "Device unavailable";
  }
  return "";
}

void raiseRunTimeError(ErrorNumber number, ErrorSite site) { throw RunTimeError{number, site}; }

void breakAtPrompt() { throw BreakAtPrompt{}; }

}  // namespace veskar
