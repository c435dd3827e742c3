// SPDX-License-Identifier: MIT
#include "support/raised_error.h"

namespace veskar::test {

// Calls f and returns its RunTimeError, or an Overflow converted to one; empty when f returns
// normally.
std::optional<RunTimeError> raisedError(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  } catch (const Overflow& e) {
    return RunTimeError{ErrorNumber::overflow, e.site};
  }
  return std::nullopt;
}

}  // namespace veskar::test
