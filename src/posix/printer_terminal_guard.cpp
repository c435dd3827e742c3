// SPDX-License-Identifier: MIT
#include "posix/printer_terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace veskar {
namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGSEGV, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

// What the handler touches: set before it is installed.
struct Guard {
  bool active = false;
  int fd = -1;
  struct termios saved {};
  struct sigaction previous[std::size(kEndingSignals)]{};
  bool installed[std::size(kEndingSignals)]{};
};
Guard guard;

// Async-signal-safe: tcsetattr, sigaction, sigprocmask and raise.
extern "C" void onEndingSignal(int sig) {
  const int savedErrno = errno;
  if (guard.active) ::tcsetattr(guard.fd, TCSANOW, &guard.saved);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &guard.previous[i], nullptr);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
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
