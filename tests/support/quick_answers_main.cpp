// SPDX-License-Identifier: MIT
// The program's run as main.cpp assembles it, with the floor of the wait for
// the terminal's answers lowered (quick_answers.h).
#include "factoring/program.h"
#include "posix/host_posix.h"
#include "posix/printer_linux.h"
#include "posix/process_start.h"
#include "support/quick_answers.h"

int main() {
  const veskar::StandardDescriptors start = veskar::prepareProcess();
  veskar::PosixHost host(start.outputWasClosed);
  veskar::LinuxPrinterDevice printerDevice(
      veskar::printerSettingsFromEnvironment(veskar::kLinuxDefaultPrinter));
  return veskar::runVeskar(host, printerDevice, veskar::test::kQuickAnswerFloor);
}
