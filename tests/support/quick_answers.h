// SPDX-License-Identifier: MIT
// The program with a lower floor for the wait for the terminal's answers
// (quick_answers_main.cpp): a test of a slow link delays each answer past
// this floor, as a slow line delays it past the program's second, and then
// waits a quarter of the time.
#pragma once

#include <chrono>

namespace veskar::test {

inline constexpr std::chrono::milliseconds kQuickAnswerFloor{250};

}  // namespace veskar::test
