// SPDX-License-Identifier: MIT
// One whole run of the program on a host and a printer device: the
// arithmetic environment, the console with its printer channel, the
// end-of-program actions (the printer's close) and the program end around
// the dialogue, then the hand-over of the printer's job. The program entry,
// the tests, the fuzz check and the benchmark all run it this way.
#pragma once

namespace veskar {

class Host;
class PrinterDevice;

// Returns the exit status: the run's own (0, an error number, or the
// break's), or, after a normal end, the error of a printer job that failed
// at its hand-over.
int runVeskar(Host& host, PrinterDevice& printerDevice);

}  // namespace veskar
