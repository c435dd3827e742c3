// SPDX-License-Identifier: MIT
// A terminal used as the printer gets its settings back when a signal ends
// the program, as the console's terminal does (terminal.h).
//
// While guarded, each signal whose action ends the process has a handler that
// puts the printer's settings back and then raises the signal again with the
// action it had before (the console terminal's own handler, or the default):
// the two restores chain. A signal ignored before stays ignored.
#pragma once

#include <termios.h>

namespace veskar {

// At most one terminal at a time; a second call replaces the first.
void guardPrinterTerminal(int fd, const struct termios& saved);
// The handlers as they were before the guard (the settings are the caller's
// to put back).
void releasePrinterTerminal();

}  // namespace veskar
