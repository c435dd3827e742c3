// SPDX-License-Identifier: MIT
#include "posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <optional>
#include <string_view>

#include "posix/signals.h"
#include "posix/write_all.h"

namespace veskar {
namespace {

// A sequence the signal handlers send: kept in the state itself, so that
// nothing they read is ever freed or moved.
class Sequence {
 public:
  void assign(std::string_view bytes) {
    size_ = bytes.size() <= sizeof bytes_ ? bytes.size() : 0;
    for (std::size_t i = 0; i < size_; ++i) bytes_[i] = bytes[i];
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[96] = {};
  std::size_t size_ = 0;
};

// Everything the signal handlers touch: set before they are installed.
struct State {
  bool taken = false;
  int inputFd = -1;
  int displayFd = -1;
  struct termios saved {};
  struct termios raw {};
  bool termiosSaved = false;
  // What the run sends when it takes the terminal (and again when it is
  // continued in the foreground), and what undoes it.
  std::string_view hideCursor;
  Sequence restoreCursor;
  Sequence keyboardModes;
  Sequence keyboardReset;
  int wakeRead = -1;  // a byte in this pipe: an event came (SIGCONT)
  int wakeWrite = -1;
  EndingDispositions previousEnding{};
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

// tcsetattr from a background process group would stop the process with
// SIGTTOU; blocked, the call goes through.
void setTermios(int fd, int when, const struct termios& t) {
  const ScopedSignalMask ttou(SIG_BLOCK, signalSet({SIGTTOU}));
  while (::tcsetattr(fd, when, &t) != 0 && errno == EINTR) {
  }
}

// Async-signal-safe: only tcsetattr, write, poll and pthread_sigmask.
void restoreTerminal(int when) {
  const int savedErrno = errno;
  if (state.displayFd >= 0) {
    writeAll(state.displayFd, state.keyboardReset.view());
    writeAll(state.displayFd, state.restoreCursor.view());
  }
  if (state.termiosSaved) setTermios(state.inputFd, when, state.saved);
  errno = savedErrno;
}

// The raw mode, the keyboard modes and the hidden cursor.
void applyRunModes(int when) {
  if (state.termiosSaved) setTermios(state.inputFd, when, state.raw);
  if (state.displayFd >= 0) {
    writeAll(state.displayFd, state.keyboardModes.view());
    writeAll(state.displayFd, state.hideCursor);
  }
}

// Whether this process's group is the terminal's foreground group: only then
// may it set modes or draw.
bool inForeground() {
  const int fd = state.inputFd >= 0 ? state.inputFd : state.displayFd;
  return fd < 0 || ::tcgetpgrp(fd) == ::getpgrp();
}

// A stop signal is dropped by the kernel when the process group is orphaned
// (no member has a parent in the session outside the group), as when the
// program is a terminal's own command (tmux new-window veskar, xterm -e).
// With the parent outside the session the program leads its own session, and
// no other member (a printer command is its child) can link the group. A
// group orphaned with the parent inside the session (a script run as the
// terminal's command) is found out after the stop: no SIGCONT came.
bool groupCertainlyOrphaned() { return ::getsid(::getppid()) != ::getsid(0); }

bool continuePending() {
  sigset_t pending = signalSet({});
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// The run's mode: every key arrives as its bytes, unchanged and at once, and
// nothing is echoed or acted on by the terminal driver. What is not cleared
// here (the character size, parity and speed of c_cflag) stays the user's.
struct termios rawFrom(const struct termios& t) {
  struct termios raw = t;
  const tcflag_t input = IGNBRK    // a break condition on the line is not dropped:
                         | BRKINT  // nor a SIGINT; it reads as a 0 byte (Ctrl-2, the bell)
                         | PARMRK  // no 0xFF 0x00 marks before bytes with parity or framing errors
                         | ISTRIP  // the eighth bit stays (UTF-8, the console code page)
                         | INLCR   // LF stays LF (Ctrl-J, insert mode off)...
                         | IGNCR   // ...and CR stays CR, neither dropped...
                         | ICRNL   // ...nor turned into LF: Enter is CR, a key of its own
                         | IXON    // Ctrl-S and Ctrl-Q are typed characters, not flow control
                         | IXOFF   // the driver sends no Ctrl-S/Ctrl-Q of its own
                         | IXANY;  // no key restarts stopped output
  raw.c_iflag &= static_cast<tcflag_t>(~input);
  // The program writes its own CR LF: no output processing at all.
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  const tcflag_t local = ECHO       // the editor draws the line itself
                         | ECHONL   // no echo of LF either
                         | ICANON   // key by key: no line buffer, no erase or kill keys
                         | ISIG     // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
                         | IEXTEN;  // Ctrl-V and Ctrl-O are typed characters, not literal-next and discard
  raw.c_lflag &= static_cast<tcflag_t>(~local);
  // A read returns as soon as one byte is there, with no timer of the
  // driver's: the key reader times its own waits.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Runs wherever the run is (SIGINT is never blocked outside the wait for
// input's check of the flags): a break sent while the program computes or
// writes is kept, and comes before whatever input is read or waiting.
extern "C" void onInterrupt(int) { breakSignalled = 1; }
extern "C" void onResize(int) { resizeSignalled = 1; }

// Runs whenever the process continues (SIGCONT is never blocked during the
// run), also in the middle of a search or of a read that the kernel stopped
// with SIGTTIN, which then returns (no SA_RESTART) instead of waiting on in
// cooked mode. In the foreground the run's modes are set again at once and
// the reading of keys is told to redraw; continued in the background (bg) it
// neither sets modes nor draws: the foreground gets its SIGCONT later (fg).
extern "C" void onContinue(int) {
  const int savedErrno = errno;
  if (state.taken && inForeground()) {
    applyRunModes(TCSANOW);
    continueSignalled = 1;
    if (state.wakeWrite >= 0) {
      const char byte = 'c';
      // A full pipe has a wake-up waiting already.
      [[maybe_unused]] const ssize_t n = ::write(state.wakeWrite, &byte, 1);
    }
  }
  errno = savedErrno;
}

// A stop asked for from outside (the keyboard's Ctrl-Z is a key): the shell
// gets the terminal as it was, and the process stops as it would have. Where
// no stop can happen (an orphaned group), the terminal stays raw and the run
// goes on.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  if (state.taken && groupCertainlyOrphaned()) {
    errno = savedErrno;
    return;
  }
  if (state.taken) restoreTerminal(TCSANOW);
  {
    const ScopedSignalHandler stops(SIGTSTP, SIG_DFL);
    const ScopedSignalMask letIn(SIG_UNBLOCK, signalSet({SIGTSTP}));
    ::raise(SIGTSTP);
  }
  // SIGCONT is blocked inside this handler: when the process was stopped and
  // continued, onContinue runs right after it returns and sets the modes
  // again. No SIGCONT waiting means the kernel dropped the stop: set them
  // here.
  if (state.taken && !continuePending()) applyRunModes(TCSANOW);
  errno = savedErrno;
}

// Restores the terminal, then lets the signal do what it did before the run
// (by default: end the process), raised again with that disposition.
extern "C" void onEnding(int sig) {
  if (state.taken) restoreTerminal(TCSANOW);
  if (const struct sigaction* previous = endingDispositionOf(sig, state.previousEnding))
    raiseWithPrevious(sig, *previous);
}

// Closes the wake-up pipe, if any.
void closeWakePipe() {
  for (int* fd : {&state.wakeRead, &state.wakeWrite}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// No SA_RESTART unless flags say so: a waiting read returns, so that the
// event is seen.
void install(int sig, void (*handler)(int), struct sigaction* previous, int flags = 0) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, previous);
}

}  // namespace

TerminalHold::TerminalHold(const TerminalSetup& setup) {
  if (state.taken) return;
  state.inputFd = setup.inputFd;
  state.displayFd = setup.displayFd;
  state.termiosSaved = setup.inputFd >= 0 && ::tcgetattr(setup.inputFd, &state.saved) == 0;
  if (state.termiosSaved) state.raw = rawFrom(state.saved);
  const bool sequences = setup.escapeSequences && state.displayFd >= 0;
  state.hideCursor = sequences ? kHideCursor : std::string_view{};
  std::string_view restore;
  if (sequences) restore = setup.modesToCome ? kShowCursor : restoreCursorSequence(setup.cursor);
  state.restoreCursor.assign(restore);
  // Set once the terminal's answers are in (useTerminalModes).
  state.keyboardModes.assign({});
  state.keyboardReset.assign({});

  // The system calls it comes in the middle of go on (the wait for input
  // returns all the same: ppoll is never restarted).
  install(SIGINT, onInterrupt, &state.previousInterrupt, SA_RESTART);
  // A closed output pipe must not end the run without the program end.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ignore.sa_mask = signalSet({});
  ::sigaction(SIGPIPE, &ignore, &state.previousPipe);

  const bool terminal = state.termiosSaved || state.displayFd >= 0;
  if (terminal) {
    catchEndingSignals(onEnding, state.previousEnding);
    install(SIGWINCH, onResize, &state.previousWinch);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
      state.wakeRead = wake[0];
      state.wakeWrite = wake[1];
    }
    install(SIGCONT, onContinue, &state.previousCont);
    install(SIGTSTP, onStop, &state.previousTstp);
  }
  // SIGWINCH is let in only while waiting for input (waitForInput): it
  // cannot slip in between a look at the flags and the wait. SIGINT is let
  // in everywhere but there: blocked like SIGWINCH, a break sent while the
  // program was busy would wait until a wait found no input ready (one that
  // finds input returns with the mask back and the signal still pending),
  // and with the next answers already read, never come. SIGCONT must set the
  // modes at once, wherever the run is: it is never blocked, and its wake-up
  // pipe ends a wait that began just before it.
  const sigset_t resize = signalSet({SIGWINCH});
  ::pthread_sigmask(SIG_BLOCK, &resize, &state.previousMask);
  const sigset_t always = signalSet({SIGINT, SIGCONT});
  ::pthread_sigmask(SIG_UNBLOCK, &always, nullptr);
  state.waitMask = state.previousMask;
  sigdelset(&state.waitMask, SIGINT);
  sigdelset(&state.waitMask, SIGWINCH);
  sigdelset(&state.waitMask, SIGCONT);
  state.taken = true;
  // Typed-ahead keys are kept: the mode changes without a flush.
  if (terminal) applyRunModes(TCSADRAIN);
}

TerminalHold::~TerminalHold() {
  if (!state.taken) return;
  const bool terminal = state.termiosSaved || state.displayFd >= 0;
  // Events still blocked reach their handlers now, before the restore.
  ::pthread_sigmask(SIG_SETMASK, &state.previousMask, nullptr);
  restoreTerminal(TCSADRAIN);
  state.taken = false;
  if (terminal) {
    restoreEndingSignals(state.previousEnding);
    ::sigaction(SIGWINCH, &state.previousWinch, nullptr);
    ::sigaction(SIGCONT, &state.previousCont, nullptr);
    ::sigaction(SIGTSTP, &state.previousTstp, nullptr);
    closeWakePipe();
  }
  ::sigaction(SIGINT, &state.previousInterrupt, nullptr);
  ::sigaction(SIGPIPE, &state.previousPipe, nullptr);
}

void useTerminalModes(std::string_view set, std::string_view reset, std::string_view cursorRestore) {
  if (!state.taken || state.displayFd < 0) return;
  // No handler may see a sequence half written.
  const ScopedSignalMask blocked(SIG_BLOCK, allSignals());
  state.keyboardModes.assign(set);
  state.keyboardReset.assign(reset);
  state.restoreCursor.assign(cursorRestore);
  if (inForeground()) writeAll(state.displayFd, state.keyboardModes.view());
}

namespace {

void drainWakePipe() {
  if (state.wakeRead < 0) return;
  char drain[64];
  while (::read(state.wakeRead, drain, sizeof drain) > 0) {
  }
}

}  // namespace

int waitForInput(int fd, int milliseconds) {
  struct timespec limit {
    milliseconds / 1000, (milliseconds % 1000) * 1000000L
  };
  const sigset_t* mask = state.taken ? &state.waitMask : nullptr;
  std::optional<ScopedSignalMask> interrupt;
  if (state.taken) {
    // A break that came since the flags were looked at must cut the wait
    // short: held back from here, it is let in by the wait, or seen now.
    interrupt.emplace(SIG_BLOCK, signalSet({SIGINT}));
    if (breakSignalled) {
      errno = EINTR;
      return -1;
    }
  }
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {state.taken ? state.wakeRead : -1, POLLIN, 0}};
    const int ready = ::ppoll(p, 2, milliseconds < 0 ? nullptr : &limit, mask);
    if (ready <= 0 || (p[1].revents & POLLIN) == 0) return ready;
    drainWakePipe();
    if (continueSignalled) {
      errno = EINTR;
      return -1;
    }
    if (p[0].revents != 0) return 1;
    // The wake-up of an event already taken: wait on.
  }
}

std::optional<HostEvent> takeTerminalEvent() {
  using Kind = HostEvent::Kind;
  if (breakSignalled) {
    breakSignalled = 0;
    return HostEvent::of(Kind::ctrlBreak);
  }
  if (continueSignalled) {
    continueSignalled = 0;
    drainWakePipe();
    return HostEvent::of(Kind::continued);
  }
  if (resizeSignalled) {
    resizeSignalled = 0;
    return HostEvent::of(Kind::resized);
  }
  return std::nullopt;
}

}  // namespace veskar
