// SPDX-License-Identifier: MIT
// One whole run of the program on a host and a printer device: the
// arithmetic environment, the console with its printer channel, the
// end-of-program actions (the printer's close) and the program end around
// the dialogue, then the hand-over of the printer's job. The program entry,
// the tests, the fuzz check and the benchmark all run it this way.
#pragma once

#include <chrono>
#include <optional>

namespace veskar {

class Host;
class PrinterDevice;

// Returns the exit status: the run's own (0, an error number, or the
// break's), or, after a normal end, the error of a printer job that failed
// at its hand-over. shortestAnswerWait lowers the floor of the wait for the
// terminal's answers (a second in the program), for a test of a slow link.
int runVeskar(Host& host, PrinterDevice& printerDevice,
              std::optional<std::chrono::milliseconds> shortestAnswerWait = {});

}  // namespace veskar
