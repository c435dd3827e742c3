// SPDX-License-Identifier: MIT
// What standard input delivers, as the host and the terminal report it: its
// bytes one by one and the events around them. Which key the bytes make and
// what that key does is the key reader's and the editor's business.
#pragma once

#include <cstdint>

namespace veskar {

struct HostEvent {
  enum class Kind : std::uint8_t {
    byte,        // a byte of standard input, as read
    ctrlBreak,   // a break signal (SIGINT): Ctrl-Break, which has no key code
    endOfInput,  // standard input has ended
    resized,     // the terminal's size changed
    continued,   // the program was stopped and continued: the screen may differ
    timeout,     // nothing came within the time waited for
  };
  Kind kind = Kind::byte;
  char byte = 0;

  static constexpr HostEvent byteRead(char byte) { return {Kind::byte, byte}; }
  static constexpr HostEvent of(Kind kind) { return {kind, 0}; }

  bool operator==(const HostEvent&) const = default;
};

}  // namespace veskar
