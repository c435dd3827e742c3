// SPDX-License-Identifier: MIT
// The dialogue: banner, printout-flag menu and the problem loop. The whole
// run is one pass through runDialogue; it returns at the normal end.
#pragma once

namespace veskar {

struct Console;

void runDialogue(Console& console);

}  // namespace veskar
