// SPDX-License-Identifier: MIT
#include "posix/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signals.h"

namespace veskar {
namespace {

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Opens /dev/null on fd, which is the lowest closed descriptor when the
// lower ones are open, so open gives exactly that number.
void openNullOn(int fd) {
  const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

void setDisposition(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = signalSet({});
  ::sigaction(sig, &action, nullptr);
}

}  // namespace

StandardDescriptors prepareProcess() {
  StandardDescriptors found;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!isClosed(fd)) continue;
    if (fd == STDOUT_FILENO) found.outputWasClosed = true;
    openNullOn(fd);
  }
  setDisposition(SIGCHLD, SIG_DFL);
  setDisposition(SIGPIPE, SIG_IGN);
  setDisposition(SIGXFSZ, SIG_IGN);
  return found;
}

}  // namespace veskar
