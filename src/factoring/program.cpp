// SPDX-License-Identifier: MIT
#include "factoring/program.h"

#include "console/console.h"
#include "console/printer.h"
#include "console/runtime.h"
#include "factoring/dialogue.h"
#include "host/host.h"
#include "host/printer_device.h"
#include "numbers/arith.h"

namespace veskar {

int runVeskar(Host& host, PrinterDevice& printerDevice,
              std::optional<std::chrono::milliseconds> shortestAnswerWait) {
  setArithmeticEnvironment();
  host.beginRun();
  // The printer is only configured here; it opens at its first byte.
  PrinterChannel printer(printerDevice);
  Console console(host, printer, shortestAnswerWait);
  EndActions endActions;
  endActions.atProgramEnd([&] { printer.closePrinter(); });
  int status = runProgram(console, endActions, [&] { runDialogue(console); });
  try {
    // What a spooler command prints starts on a line of its own on the
    // terminal; a redirected transcript stays as it is.
    if (printerDevice.hasJob() && host.outputIsConsole() && console.screen.column() != 0) {
      console.screen.writeLineEnd();
      host.flushOut();
    }
  } catch (const OutputLost& lost) {
    status = endForLostOutput(host, lost);
  }
  host.endRun();
  const PrinterCondition jobEnd = printerDevice.finish();
  if (jobEnd != PrinterCondition::done && status == 0) status = static_cast<int>(printerError(jobEnd));
  return status;
}

}  // namespace veskar
