// SPDX-License-Identifier: MIT
#include "support/session.h"

#include "factoring/program.h"

namespace veskar::test {

// Runs the program on an in-memory host and returns its status with the collected output; the
// shorter overloads supply the printer and the host.
SessionResult runSession(MemoryHost& host, MemoryPrinter& printer) {
  const int status = runVeskar(host, printer);
  return {host.out, status};
}

SessionResult runSession(MemoryHost& host) {
  MemoryPrinter printer;
  return runSession(host, printer);
}

SessionResult runSession(std::string_view input) {
  MemoryHost host(input);
  return runSession(host);
}

}  // namespace veskar::test
