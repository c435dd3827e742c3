// SPDX-License-Identifier: MIT
// The modes a terminal gets for the run, as the host sets them, and what
// gives the user's own back.
#pragma once

#include <cstdint>
#include <string>

#include "host/display_style.h"

namespace veskar {

// What a terminal does with its rows and its cursor when its width changes,
// as each named terminal was seen to do.
enum class Reflow : std::uint8_t {
  unknown,
  // The rows stay, cut at the new width; the cursor keeps its row, its
  // column clamped to the width (xterm, st, mlterm, libvterm, mosh).
  keepsRows,
  // Each line is joined and wrapped again at the new width; the cursor moves
  // with its place in the text (tmux, screen, VTE, kitty, alacritty).
  rewraps,
  // The cursor goes to the first row of its line, its column clamped; the
  // line's other rows are dropped (konsole) or rewrapped below it
  // (rxvt-unicode once its screen has scrolled; before, it keeps its rows).
  toLineStart,
};

struct TerminalModes {
  std::string set;                          // sent when the run takes the terminal and when it continues
  std::string reset;                        // sent at every end and stop: what the user had
  std::string cursorRestore;                // the user's cursor shape, and the cursor shown
  CursorStyle cursor = CursorStyle::xterm;  // the shape sequences the line display sends
  // The keypad's Enter arrives as LF, the byte of Ctrl-J, whatever mode the
  // keypad is in: an LF typed there accepts the line.
  bool lineFeedAccepts = false;
  Reflow reflow = Reflow::unknown;  // where the terminal's kind says
};

}  // namespace veskar
