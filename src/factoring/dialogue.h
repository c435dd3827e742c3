// The dialogue: banner, printout-flag menu and the problem loop. The whole
// run is one pass through runDialogue; it returns at the normal end.
#pragma once

#include <string>

#include "console/arith.h"

namespace veskar {

struct Console;

// The program-wide values that outlive one problem, and the entries' values.
struct DialogueState {
  Single printoutFlag = 0.0f;
  Single progressFlag = 0.0f;
  Single A = 0.0f;
  Single B = 0.0f;
  Single C = 0.0f;
  std::string continueAnswer;
};

void runDialogue(Console& console);

}  // namespace veskar
