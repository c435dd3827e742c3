// SPDX-License-Identifier: MIT
// What a terminal does with its rows on a resize, from what its name says and
// what it answers about itself. Pure; the kinds are those seen at each named
// terminal, and a terminal not told apart is of no known kind.
#pragma once

#include "editor/terminal_answers.h"
#include "host/display_style.h"
#include "host/terminal_modes.h"

namespace veskar {

Reflow reflowOf(TerminalName name, const TerminalAnswers& answers);

}  // namespace veskar
