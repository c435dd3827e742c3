// The one owner of the terminal's state during a run.
//
// On a terminal the run is in a raw mode: no canonical input, no echo, no
// keyboard signals (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys), no flow control
// (Ctrl-S and Ctrl-Q are text), no output processing (the program writes CR
// LF itself). The cursor is hidden outside line reading. Whatever way the run
// ends, the terminal gets back the mode it had and its own cursor: at the
// normal end (releaseTerminal), and from the handlers of the signals that end
// or stop the process (SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, ...), which
// restore first and then let the signal take its course. After SIGCONT the
// raw mode is set again.
//
// Signals that the reading of keys must see are kept as events: SIGINT (a
// break: Ctrl-Break has no terminal key of its own), SIGWINCH (a new size) and
// SIGCONT (the screen may have changed while the program was stopped).
#pragma once

#include <optional>

#include "console/display_style.h"
#include "console/input_event.h"

namespace veskar {

struct TerminalSetup {
  int inputFd = -1;    // standard input when it is a terminal: put in raw mode
  int displayFd = -1;  // where the screen is written, when it is a terminal
  CursorStyle cursor = CursorStyle::xterm;
};

void takeTerminal(const TerminalSetup& setup);
void releaseTerminal();

// Waits until fd is readable (1), the time has passed (0; -1 waits without
// limit) or an event came (-1, errno EINTR). Events are only let in here.
int waitForInput(int fd, int milliseconds);

// The most urgent event that arrived since the last call: ctrlBreak, then
// continued, then resized; nothing when none did.
std::optional<InputEvent> takeTerminalEvent();

}  // namespace veskar
