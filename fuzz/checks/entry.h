// SPDX-License-Identifier: MIT
// The body of a libFuzzer entry point: a broken invariant is a crash, so
// libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checks/check.h"

namespace veskar::fuzz {

inline int fuzzEntry(CheckFunction check, const std::uint8_t* data, std::size_t size) {
  const CheckResult failure = check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (failure) {
    std::fprintf(stderr, "invariant broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace veskar::fuzz
