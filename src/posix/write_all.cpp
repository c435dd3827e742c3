// SPDX-License-Identifier: MIT
#include "posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace veskar {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // POLLHUP or POLLERR also end the wait: the next write says what it is.
    struct pollfd p {
      fd, POLLOUT, 0
    };
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }
  return true;
}

}  // namespace veskar
