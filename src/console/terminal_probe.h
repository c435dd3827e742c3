// SPDX-License-Identifier: MIT
// What readLine asks the terminal about itself, apart from the line: whether
// it is still there, whether it takes UTF-8, and which modes it gets. Each
// question goes through the run's key reader, so keys typed meanwhile stay
// queued for the line.
#pragma once

#include "console/console.h"

namespace veskar {

// Whether a key just read means the terminal has gone (its end-of-file
// character from a program holding a dead terminal open). Then the host's
// input is ended.
bool terminalGone(const InputEvent& in, KeyReader& keys, Host& host);

// The character set, asked once where the locale leaves it unsure: the
// host's UTF-8 setting follows the answer.
void askCharacterSet(Console& console);

// The terminal's answers about itself: its modes set on the host, and its
// reflow on a resize taken into the console where none has shown it yet.
void learnTerminal(Console& console);

}  // namespace veskar
