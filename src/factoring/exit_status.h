// SPDX-License-Identifier: MIT
// Every exit status of the program and what it means, listed once: --help is
// made from this table, and the suite checks that the man page and the
// README list the same statuses with the same meanings.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/runtime.h"

namespace veskar {

struct ExitStatus {
  int status;
  std::string_view meaning;  // as --help shows it
  // The run-time error this status reports, whose text the meaning is.
  std::optional<ErrorNumber> error;
};

// A run-time error's status: its number, with the error's own text as the
// meaning.
constexpr ExitStatus errorStatus(ErrorNumber error) {
  return {static_cast<int>(error), errorText(error), error};
}

// A command line the program does not take.
inline constexpr int kUsageExitStatus = 2;

inline constexpr std::array kExitStatuses = {
    ExitStatus{0, "normal end", std::nullopt},
    ExitStatus{kOutputLostExitStatus, "standard output could not be written", std::nullopt},
    ExitStatus{kUsageExitStatus, "bad command line", std::nullopt},
    errorStatus(ErrorNumber::overflow),
    errorStatus(ErrorNumber::deviceTimeout),
    errorStatus(ErrorNumber::deviceFault),
    errorStatus(ErrorNumber::outOfPaper),
    errorStatus(ErrorNumber::deviceIOError),
    errorStatus(ErrorNumber::inputPastEnd),
    errorStatus(ErrorNumber::deviceUnavailable),
    ExitStatus{kBreakExitStatus, "break (Ctrl-C at a prompt)", std::nullopt},
};

}  // namespace veskar
