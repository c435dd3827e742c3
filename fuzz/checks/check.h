// SPDX-License-Identifier: MIT
// Invariant checks behind the fuzz targets. Each check runs one input through
// a parser or state machine of the program and returns a description of the
// first invariant it found broken, or nothing. The libFuzzer entry points
// (fuzz/fuzz_*.cpp) abort on a description; the everyday suite replays the
// seed corpora and the saved regression inputs through the same checks.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::fuzz {

using CheckResult = std::optional<std::string>;
using CheckFunction = CheckResult (*)(std::string_view input);

CheckResult checkLineInput(std::string_view input);
CheckResult checkEditor(std::string_view input);
CheckResult checkKeyDecoder(std::string_view input);
CheckResult checkWholeRun(std::string_view input);

struct Target {
  std::string_view name;  // fuzz/corpus/<name>, fuzz/regressions/<name>
  CheckFunction check;
};

std::span<const Target> targets();

// Thrown by require() inside a check and turned into its result by
// runChecked, so that a check reads as a list of plain assertions.
struct Violation {
  std::string what;
};

[[noreturn]] void fail(std::string what);
inline void require(bool condition, std::string_view what) {
  if (!condition) fail(std::string(what));
}

template <typename Body>
CheckResult runChecked(Body&& body) {
  try {
    body();
  } catch (const Violation& v) {
    return v.what;
  }
  return std::nullopt;
}

// Printable form of a byte string for failure messages. Not named quoted:
// for a std::string argument, argument-dependent lookup would pick std::quoted
// wherever <iomanip> is included, directly or through another header.
std::string quotedBytes(std::string_view bytes);

}  // namespace veskar::fuzz
