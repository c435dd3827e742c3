// SPDX-License-Identifier: MIT
// veskar: factors a quadratic trinomial A*X^2 + B*X + C into two binomials.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/runtime.h"
#include "factoring/program.h"
#include "posix/host_posix.h"
#include "posix/printer_linux.h"
#include "posix/process_start.h"
#include "posix/write_all.h"

namespace {

constexpr const char* kUsage =
    "Usage: veskar [--help | --version]\n"
    "\n"
    "Factors a quadratic trinomial A*X^2 + B*X + C into two binomials by an\n"
    "exhaustive search, in a fixed console dialogue: the printout flag (0, 1 or 2),\n"
    "then A,B,C for each problem, then Y or N for another problem.\n"
    "\n"
    "Input lines end with CR (Enter at a terminal; CR LF in a file or pipe;\n"
    "a line ended by LF alone does not end the entry). LF-ended lines convert\n"
    "with: sed 's/$/\\r/'\n"
    "\n"
    "Exit status: 0 normal end; 6 Overflow; 24 Device timeout; 25 Device fault;\n"
    "27 Out of paper; 57 Device I/O error; 62 Input past end of file;\n"
    "68 Device unavailable; 130 break (Ctrl-C); 2 bad command line;\n"
    "1 standard output could not be written.\n"
    "\n"
    "Environment:\n"
    "  VESKAR_PRINTER          printer device path, or |command (default /dev/lp0)\n"
    "  VESKAR_PRINTER_TIMEOUT  seconds to wait for the printer to take a byte, and\n"
    "                          for a printer command to end at the end of the run\n";

// --help and --version: the text, or the failure of its write.
int writeInfo(std::string_view text, bool outputClosed) {
  const int error = outputClosed ? EBADF : (veskar::writeAll(STDOUT_FILENO, text) ? 0 : errno);
  if (error == 0) return 0;
  veskar::writeAll(STDERR_FILENO, veskar::outputLostLine(error));
  return veskar::kOutputLostExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const veskar::StandardDescriptors start = veskar::prepareProcess();
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return writeInfo(kUsage, start.outputWasClosed);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      const std::string version = std::string("veskar ") + VESKAR_VERSION + "\n" + VESKAR_COPYRIGHT +
                                  "\nMIT License: free to use, copy, modify and distribute; NO WARRANTY.\n";
      return writeInfo(version, start.outputWasClosed);
    }
    std::fprintf(stderr, "veskar: unexpected argument '%s' (try --help)\n", argv[1]);
    return 2;
  }

  veskar::PosixHost host(start.outputWasClosed);
  veskar::LinuxPrinterDevice printerDevice(veskar::printerSettingsFromEnvironment());
  return veskar::runVeskar(host, printerDevice);
}
