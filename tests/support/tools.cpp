// SPDX-License-Identifier: MIT
#include "support/tools.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace veskar::test {

// Walks the directories of PATH from left to right and returns the first one's path to the name
// that access reports as executable, so earlier directories win.
std::string findTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;  // the working directory is never searched
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace veskar::test
