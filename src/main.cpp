// SPDX-License-Identifier: MIT
// veskar: factors a quadratic trinomial A*X^2 + B*X + C into two binomials.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "console/runtime.h"
#include "factoring/exit_status.h"
#include "factoring/program.h"
#include "factoring/usage.h"
#include "posix/host_posix.h"
#include "posix/printer_linux.h"
#include "posix/process_start.h"
#include "posix/write_all.h"

namespace {

// --help and --version: the text, or the failure of its write.
int writeInfo(std::string_view text, bool outputClosed) {
  // A closed output yields EBADF without a write being tried. Otherwise errno is read only after
  // writeAll has returned false, with no call in between that could change it.
  const int error = outputClosed ? EBADF : (veskar::writeAll(STDOUT_FILENO, text) ? 0 : errno);
  if (error == 0) return 0;
  // The result is ignored: the exit status below reports the loss even if this line cannot be
  // written.
  veskar::writeAll(STDERR_FILENO, veskar::outputLostLine(error));
  return veskar::kOutputLostExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const veskar::StandardDescriptors start = veskar::prepareProcess();
  if (argc > 1) {
    // An option counts only when it stands alone: "--help x" makes argc 3, so it ends at the
    // unexpected-argument line with the usage status.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      return writeInfo(veskar::usageText(veskar::kLinuxDefaultPrinter), start.outputWasClosed);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      return writeInfo(veskar::versionText(), start.outputWasClosed);
    }
    veskar::writeAll(STDERR_FILENO, veskar::unexpectedArgumentLine(argc, argv));
    return veskar::kUsageExitStatus;
  }

  veskar::PosixHost host(start.outputWasClosed);
  // The help text takes the same default printer constant, so change both together.
  veskar::LinuxPrinterDevice printerDevice(
      veskar::printerSettingsFromEnvironment(veskar::kLinuxDefaultPrinter));
  return veskar::runVeskar(host, printerDevice);
}
