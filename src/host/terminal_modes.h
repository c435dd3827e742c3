// SPDX-License-Identifier: MIT
// The modes a terminal gets for the run, as the host sets them, and what
// gives the user's own back.
#pragma once

#include <optional>
#include <string>

#include "host/display_style.h"

namespace veskar {

struct TerminalModes {
  std::string set;            // sent when the run takes the terminal and when it continues
  std::string reset;          // sent at every end and stop: what the user had
  std::string cursorRestore;  // the user's cursor shape, and the cursor shown
  CursorStyle cursor = CursorStyle::xterm;  // the shape sequences the line display sends
  // The keypad's Enter arrives as LF, the byte of Ctrl-J, whatever mode the
  // keypad is in: an LF typed there accepts the line.
  bool lineFeedAccepts = false;
  // Whether the terminal rewraps its rows on a resize, where its kind says.
  std::optional<bool> rewraps;
};

}  // namespace veskar
