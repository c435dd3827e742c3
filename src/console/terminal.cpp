#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <string_view>

#include "console/display.h"

namespace veskar {
namespace {

// Signals whose default action ends the process (SIGINT and SIGPIPE have
// handlers of their own).
constexpr int kEndingSignals[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGSEGV, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

// Everything the signal handlers touch: set before they are installed.
struct State {
  bool taken = false;
  int inputFd = -1;
  int displayFd = -1;
  struct termios saved {};
  struct termios raw {};
  bool termiosSaved = false;
  std::string_view restoreCursor;
  struct sigaction previousEnding[std::size(kEndingSignals)]{};
  struct sigaction previousInterrupt {};
  struct sigaction previousPipe {};
  struct sigaction previousWinch {};
  struct sigaction previousCont {};
  struct sigaction previousTstp {};
  sigset_t previousMask;
  sigset_t waitMask;  // the mask while waiting for input: the events let in
};
State state;

volatile std::sig_atomic_t breakSignalled = 0;
volatile std::sig_atomic_t resizeSignalled = 0;
volatile std::sig_atomic_t continueSignalled = 0;

void writeRaw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// tcsetattr from a background process group would stop the process with
// SIGTTOU; blocked, the call goes through.
void setTermios(int fd, int when, const struct termios& t) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  while (::tcsetattr(fd, when, &t) != 0 && errno == EINTR) {
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe: only tcsetattr, write and sigprocmask.
void restoreTerminal(int when) {
  const int savedErrno = errno;
  if (state.displayFd >= 0) writeRaw(state.displayFd, state.restoreCursor);
  if (state.termiosSaved) setTermios(state.inputFd, when, state.saved);
  errno = savedErrno;
}

void applyRawMode(int when) {
  if (state.termiosSaved) setTermios(state.inputFd, when, state.raw);
}

struct termios rawFrom(const struct termios& t) {
  struct termios raw = t;
  raw.c_iflag &= static_cast<tcflag_t>(
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY));
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

struct sigaction* previousFor(int sig) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == sig) return &state.previousEnding[i];
  }
  return nullptr;
}

extern "C" void onInterrupt(int) { breakSignalled = 1; }
extern "C" void onResize(int) { resizeSignalled = 1; }

extern "C" void onContinue(int) {
  const int savedErrno = errno;
  // Only the foreground may set the mode; a job continued in the background
  // gets it when it is brought to the foreground (another SIGCONT).
  if (state.taken && (state.inputFd < 0 || ::tcgetpgrp(state.inputFd) == ::getpgrp())) {
    applyRawMode(TCSANOW);
    if (state.displayFd >= 0) writeRaw(state.displayFd, hideCursorSequence());
  }
  continueSignalled = 1;
  errno = savedErrno;
}

// A stop asked for from outside (the keyboard's Ctrl-Z is a key): the shell
// gets the terminal as it was, and the process stops as it would have.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  if (state.taken) restoreTerminal(TCSANOW);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::raise(SIGTSTP);
  // Continued: onContinue has set the raw mode again.
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = savedErrno;
}

// Restores the terminal, then lets the signal do what it did before the run
// (by default: end the process), raised again with that disposition.
extern "C" void onEnding(int sig) {
  if (state.taken) restoreTerminal(TCSANOW);
  if (struct sigaction* previous = previousFor(sig)) ::sigaction(sig, previous, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  // No SA_RESTART: a waiting read returns, so that the event is seen.
  sa.sa_flags = 0;
  ::sigaction(sig, &sa, previous);
}

}  // namespace

void takeTerminal(const TerminalSetup& setup) {
  if (state.taken) return;
  state.inputFd = setup.inputFd;
  state.displayFd = setup.displayFd;
  state.restoreCursor = restoreCursorSequence(setup.cursor);
  state.termiosSaved = setup.inputFd >= 0 && ::tcgetattr(setup.inputFd, &state.saved) == 0;
  if (state.termiosSaved) state.raw = rawFrom(state.saved);

  install(SIGINT, onInterrupt, &state.previousInterrupt);
  // A closed output pipe must not end the run without the program end.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &state.previousPipe);

  const bool terminal = state.termiosSaved || state.displayFd >= 0;
  if (terminal) {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      install(kEndingSignals[i], onEnding, &state.previousEnding[i]);
      // A signal ignored from the start (nohup) stays ignored.
      if (state.previousEnding[i].sa_handler == SIG_IGN) {
        ::sigaction(kEndingSignals[i], &state.previousEnding[i], nullptr);
      }
    }
    install(SIGWINCH, onResize, &state.previousWinch);
    install(SIGCONT, onContinue, &state.previousCont);
    install(SIGTSTP, onStop, &state.previousTstp);
  }
  // The events are let in only while waiting for input (waitForInput): a
  // signal cannot slip in between a look at the flags and the wait.
  sigset_t events;
  sigemptyset(&events);
  sigaddset(&events, SIGINT);
  sigaddset(&events, SIGWINCH);
  sigaddset(&events, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &events, &state.previousMask);
  state.waitMask = state.previousMask;
  sigdelset(&state.waitMask, SIGINT);
  sigdelset(&state.waitMask, SIGWINCH);
  sigdelset(&state.waitMask, SIGCONT);
  state.taken = true;
  if (terminal) {
    // Typed-ahead keys are kept: the mode changes without a flush.
    applyRawMode(TCSADRAIN);
    if (state.displayFd >= 0) writeRaw(state.displayFd, hideCursorSequence());
  }
}

void releaseTerminal() {
  if (!state.taken) return;
  const bool terminal = state.termiosSaved || state.displayFd >= 0;
  // Events still blocked reach their handlers now, before the restore.
  ::sigprocmask(SIG_SETMASK, &state.previousMask, nullptr);
  restoreTerminal(TCSADRAIN);
  state.taken = false;
  if (terminal) {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &state.previousEnding[i], nullptr);
    }
    ::sigaction(SIGWINCH, &state.previousWinch, nullptr);
    ::sigaction(SIGCONT, &state.previousCont, nullptr);
    ::sigaction(SIGTSTP, &state.previousTstp, nullptr);
  }
  ::sigaction(SIGINT, &state.previousInterrupt, nullptr);
  ::sigaction(SIGPIPE, &state.previousPipe, nullptr);
}

int waitForInput(int fd, int milliseconds) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  struct timespec limit {
    milliseconds / 1000, (milliseconds % 1000) * 1000000L
  };
  const sigset_t* mask = state.taken ? &state.waitMask : nullptr;
  return ::ppoll(&p, 1, milliseconds < 0 ? nullptr : &limit, mask);
}

std::optional<InputEvent> takeTerminalEvent() {
  using Kind = InputEvent::Kind;
  if (breakSignalled) {
    breakSignalled = 0;
    return InputEvent::of(Kind::ctrlBreak);
  }
  if (continueSignalled) {
    continueSignalled = 0;
    return InputEvent::of(Kind::continued);
  }
  if (resizeSignalled) {
    resizeSignalled = 0;
    return InputEvent::of(Kind::resized);
  }
  return std::nullopt;
}

}  // namespace veskar
