// SPDX-License-Identifier: MIT
// Ctrl-C and Ctrl-Break as the console signals them to the process: from
// start until stop each is a break for the run, which the next read
// reports, and not the end of the process (wine's console signals Ctrl-C
// even where it is no signal but a key, in the run's raw input: a break all
// the same). The signal comes on a thread of its own: it cuts
// short a read of redirected input that is waiting, as SIGINT does on
// Linux, but nothing else (a write cut short would lose its bytes).
#pragma once

namespace veskar::breaks {

void start();
void stop();
// Around a read of redirected input that may wait: a break cancels it.
void readMayWait(bool waiting);
// Whether a break came since the last take.
bool take();
// Whether one is waiting to be taken (it stays there).
bool pendingNow();
// The event that is set while a break waits to be taken (a HANDLE).
void* event();

}  // namespace veskar::breaks
