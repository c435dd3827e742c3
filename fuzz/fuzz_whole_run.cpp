// SPDX-License-Identifier: MIT
// libFuzzer target: the invariants of checkWholeRun (fuzz/checks).
#include "checks/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return veskar::fuzz::fuzzEntry(veskar::fuzz::checkWholeRun, data, size);
}
