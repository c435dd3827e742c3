// SPDX-License-Identifier: MIT
// Runs a whole dialogue in-process on a MemoryHost, as the program runs it.
#pragma once

#include <string>
#include <string_view>

#include "twins/memory_host.h"
#include "twins/memory_printer.h"

namespace veskar::test {

struct SessionResult {
  std::string out;
  int status;
};

SessionResult runSession(MemoryHost& host, MemoryPrinter& printer);
// With a printer that takes every byte.
SessionResult runSession(MemoryHost& host);
SessionResult runSession(std::string_view input);

}  // namespace veskar::test
