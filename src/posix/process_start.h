// SPDX-License-Identifier: MIT
// The process as the run needs it, set up before anything else.
//
// A descriptor 0, 1 or 2 that was closed at start is opened on /dev/null:
// otherwise the next file opened (the printer command's pipe) would take its
// number, and the command would write into its own input. A standard output
// found closed still counts as one that cannot be written.
//
// SIGCHLD goes back to its default, since with it ignored the kernel reaps
// the printer command itself and its exit status is lost. SIGPIPE and SIGXFSZ
// are ignored for the whole run: a reader that has gone and a file past its
// size limit then answer the write with an error the program reports, instead
// of ending the process silently.
#pragma once

namespace veskar {

// Of the three, only a closed standard output changes the run.
struct StandardDescriptors {
  bool outputWasClosed = false;
};

StandardDescriptors prepareProcess();

}  // namespace veskar
