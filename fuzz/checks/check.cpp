// SPDX-License-Identifier: MIT
#include "checks/check.h"

#include <array>
#include <cstdio>

namespace veskar::fuzz {

// Common ground for the checks: a failed assertion travels as a thrown Violation, its bytes are
// made printable for the message, and a fixed table pairs each corpus name with its check.
void fail(std::string what) { throw Violation{std::move(what)}; }

std::string quotedBytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '"' || u == '\\') {
      out += '\\';
      out += c;
    } else if (u >= 32 && u < 127) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out + "\"";
}

std::span<const Target> targets() {
  // Static storage, since the returned span still points into this array after the call.
  static constexpr std::array kTargets{
      Target{"line_input", checkLineInput},
      Target{"editor", checkEditor},
      Target{"key_decoder", checkKeyDecoder},
      Target{"whole_run", checkWholeRun},
  };
  return kTargets;
}

}  // namespace veskar::fuzz
