// SPDX-License-Identifier: MIT
// Writing a whole buffer to a file descriptor, for the standard output and
// the terminal. A descriptor left non-blocking by an earlier program (the
// flag belongs to the open terminal, shared by every process using it)
// answers EAGAIN when the reader is behind: that means waiting until it is
// writable, never that the reader has gone.
#pragma once

#include <string_view>

namespace veskar {

// Writes every byte, waiting as long as the reader is behind; false when a
// write fails otherwise (the reader has gone: EPIPE, EIO, ...).
// Async-signal-safe: only write and poll.
bool writeAll(int fd, std::string_view bytes);

}  // namespace veskar
