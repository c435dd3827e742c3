// SPDX-License-Identifier: MIT
// Ctrl-C and Ctrl-Break as the console signals them to the process (Ctrl-C
// only where the console's input is not the run's raw input): from start
// until stop each is a break for the run, which the next read reports, and
// not the end of the process. The signal comes on a thread of its own: it
// also cuts short a read of redirected input that is waiting, as SIGINT
// does on Linux.
#pragma once

namespace veskar::breaks {

void start();
void stop();
// Whether a break came since the last take.
bool take();
// The event that is set while a break waits to be taken (a HANDLE).
void* event();

}  // namespace veskar::breaks
