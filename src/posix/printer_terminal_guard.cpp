// SPDX-License-Identifier: MIT
#include "posix/printer_terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signals.h"

namespace veskar {
namespace {

// What the handler touches: set before it is installed.
struct Guard {
  bool active = false;
  int fd = -1;
  struct termios saved {};
  EndingDispositions previous{};
};
Guard guard;

// Async-signal-safe: tcsetattr, sigaction, pthread_sigmask and raise.
extern "C" void onEndingSignal(int sig) {
  const int savedErrno = errno;
  if (guard.active) ::tcsetattr(guard.fd, TCSANOW, &guard.saved);
  if (const struct sigaction* previous = endingDispositionOf(sig, guard.previous))
    raiseWithPrevious(sig, *previous);
  errno = savedErrno;
}

}  // namespace

void guardPrinterTerminal(int fd, const struct termios& saved) {
  releasePrinterTerminal();
  guard.fd = fd;
  guard.saved = saved;
  guard.active = true;
  catchEndingSignals(onEndingSignal, guard.previous);
}

void releasePrinterTerminal() {
  if (!guard.active) return;
  restoreEndingSignals(guard.previous);
  guard.active = false;
}

}  // namespace veskar
