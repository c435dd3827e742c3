// SPDX-License-Identifier: MIT
#include "support/scratch.h"

#include <sys/un.h>

namespace veskar::test {

std::filesystem::path socketScratchBase(std::size_t below) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // One byte for the separator, one for the address's terminating zero.
  return base.string().size() + 1 + below + 1 > sizeof(sockaddr_un{}.sun_path) ? "/tmp" : base;
}

}  // namespace veskar::test
