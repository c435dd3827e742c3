// SPDX-License-Identifier: MIT
// veskar: factors a quadratic trinomial A*X^2 + B*X + C into two binomials.
#include <cstdio>
#include <cstring>

#include "factoring/exit_status.h"
#include "factoring/program.h"
#include "factoring/usage.h"
#include "posix/host_posix.h"
#include "posix/printer_linux.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(veskar::usageText().c_str(), stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("veskar %s\n%s\nMIT License: free to use, copy, modify and distribute; NO WARRANTY.\n",
                  VESKAR_VERSION, VESKAR_COPYRIGHT);
      return 0;
    }
    std::fprintf(stderr, "veskar: unexpected argument '%s' (try --help)\n",
                 veskar::unexpectedArgument(argc, argv));
    return veskar::kUsageExitStatus;
  }

  veskar::PosixHost host;
  veskar::LinuxPrinterDevice printerDevice(veskar::printerSettingsFromEnvironment());
  return veskar::runVeskar(host, printerDevice);
}
