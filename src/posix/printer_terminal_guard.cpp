// SPDX-License-Identifier: MIT
#include "posix/printer_terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "posix/signals.h"

namespace veskar {
namespace {

// What the handler touches: set before it is installed.
struct Guard {
  bool active = false;
  int fd = -1;
  struct termios saved {};
  struct sigaction previous[std::size(kEndingSignals)]{};
  bool installed[std::size(kEndingSignals)]{};
};
Guard guard;

// Async-signal-safe: tcsetattr, sigaction, pthread_sigmask and raise.
extern "C" void onEndingSignal(int sig) {
  const int savedErrno = errno;
  if (guard.active) ::tcsetattr(guard.fd, TCSANOW, &guard.saved);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == sig) raiseWithPrevious(sig, guard.previous[i]);
  }
  errno = savedErrno;
}

}  // namespace

void guardPrinterTerminal(int fd, const struct termios& saved) {
  releasePrinterTerminal();
  guard.fd = fd;
  guard.saved = saved;
  guard.active = true;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigfillset(&action.sa_mask);
    ::sigaction(kEndingSignals[i], &action, &guard.previous[i]);
    guard.installed[i] = true;
    // A signal ignored from the start (nohup) stays ignored.
    if (guard.previous[i].sa_handler == SIG_IGN) {
      ::sigaction(kEndingSignals[i], &guard.previous[i], nullptr);
      guard.installed[i] = false;
    }
  }
}

void releasePrinterTerminal() {
  if (!guard.active) return;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (guard.installed[i]) ::sigaction(kEndingSignals[i], &guard.previous[i], nullptr);
    guard.installed[i] = false;
  }
  guard.active = false;
}

}  // namespace veskar
