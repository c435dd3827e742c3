// SPDX-License-Identifier: MIT
// Catching the run-time error that a piece of code raises.
#pragma once

#include <functional>
#include <optional>

#include "console/runtime.h"

namespace veskar::test {

// The RunTimeError that f threw (an Overflow of the arithmetic as the error
// "Overflow" at its site), or nullopt when f returned normally.
std::optional<RunTimeError> raisedError(const std::function<void()>& f);

}  // namespace veskar::test
