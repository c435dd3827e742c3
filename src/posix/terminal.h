// SPDX-License-Identifier: MIT
// The one owner of the terminal's state during a run.
//
// On a terminal the run is in a raw mode: no canonical input, no echo, no
// keyboard signals (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys), no flow control
// (Ctrl-S and Ctrl-Q are text), no output processing (the program writes CR
// LF itself). The keyboard modes that the terminal's answers allow (see
// terminal_modes.h) are set once they are known. The cursor is hidden
// outside line reading. Whatever way the run ends, the terminal gets back the
// mode it had, its keyboard modes and its own cursor: at the normal end
// (the hold's end, also after a run-time error or a break), and from the
// handlers of the signals that end or stop the process (SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, SIGSEGV, ...), which restore first and then let the
// signal take its course. A stop that the kernel drops (an orphaned process
// group) leaves the terminal as it is. The moment the process continues in
// the foreground (SIGCONT, during a search as at a prompt), the run's modes
// are set again; continued in the background, it sets nothing and draws
// nothing until it is brought to the foreground.
//
// Signals that the reading of keys must see are kept as events: SIGINT (a
// break: Ctrl-Break has no terminal key of its own), SIGWINCH (a new size) and
// SIGCONT in the foreground (the screen may have changed while the program
// was stopped). A break is kept whenever it comes, also while the program
// computes or writes, and is read before any input that is waiting: the run
// ends at the next prompt.
#pragma once

#include <optional>
#include <string_view>

#include "host/display_style.h"
#include "host/host_event.h"

namespace veskar {

struct TerminalSetup {
  int inputFd = -1;    // standard input when it is a terminal: put in raw mode
  int displayFd = -1;  // where the screen is written, when it is a terminal
  CursorStyle cursor = CursorStyle::xterm;
  bool escapeSequences = true;  // false on a dumb terminal: no mode or cursor sequence is sent
  // The terminal will be asked about itself, and its cursor restore will
  // come with its modes: until then the shape is the user's and only the
  // cursor is shown again.
  bool modesToCome = false;
};

// The run's hold on the terminal: taken when made, given back when it ends.
// The signal handlers share one state: one hold at a time.
class TerminalHold {
 public:
  explicit TerminalHold(const TerminalSetup& setup);
  ~TerminalHold();
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;
};

// The run's keyboard modes, sent now (in the foreground) and at each
// continue; what undoes them and the cursor's restore, sent at every end and
// stop. Sequences longer than the room kept for the signal handlers are cut
// to nothing.
void useTerminalModes(std::string_view set, std::string_view reset, std::string_view cursorRestore);

// Waits until fd is readable (1), the time has passed (0; -1 waits without
// limit) or an event came (-1, errno EINTR; also a break already kept).
// A resize is only let in here.
int waitForInput(int fd, int milliseconds);

// The most urgent event that arrived since the last call: ctrlBreak, then
// continued, then resized; nothing when none did.
std::optional<HostEvent> takeTerminalEvent();

}  // namespace veskar
