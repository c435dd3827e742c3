// Runs a whole dialogue in-process on a MemoryHost.
#pragma once

#include <string>
#include <string_view>

#include "twins/memory_host.h"

namespace veskar::testing {

struct SessionResult {
  std::string out;
  int status;
};

SessionResult runSession(MemoryHost& host);
SessionResult runSession(std::string_view input);

}  // namespace veskar::testing
