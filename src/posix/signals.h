// SPDX-License-Identifier: MIT
// Signal masks and handlers held for a scope: what is blocked or installed is
// put back as it was when the scope ends, whichever way it ends. Only
// sigemptyset, sigfillset, sigaddset, pthread_sigmask, sigaction and raise
// are called, so signal handlers use them too.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <initializer_list>
#include <iterator>

namespace veskar {

// Signals whose default action ends the process, SIGINT and SIGPIPE aside
// (the run has handlers of its own for those).
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                         SIGFPE,  SIGSEGV, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                         SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

// The set of the given signals.
inline sigset_t signalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : signals) sigaddset(&set, sig);
  return set;
}

inline sigset_t allSignals() {
  sigset_t set;
  sigfillset(&set);
  return set;
}

// From a handler that has done its part: sig gets back its previous
// disposition and is raised again, unblocked, to take its course.
inline void raiseWithPrevious(int sig, const struct sigaction& previous) {
  ::sigaction(sig, &previous, nullptr);
  const sigset_t set = signalSet({sig});
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

// The dispositions of the ending signals, in the order of kEndingSignals.
using EndingDispositions = struct sigaction[std::size(kEndingSignals)];

// Every ending signal caught by handler (all signals blocked while it runs,
// no SA_RESTART), its disposition before kept in previous. A signal ignored
// from the start (nohup) stays ignored.
inline void catchEndingSignals(void (*handler)(int), EndingDispositions& previous) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    ::sigaction(kEndingSignals[i], &action, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
}

// Every ending signal given back the disposition kept by catchEndingSignals.
inline void restoreEndingSignals(const EndingDispositions& previous) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &previous[i], nullptr);
}

// The disposition kept for sig, or nullptr when sig is no ending signal.
inline const struct sigaction* endingDispositionOf(int sig, const EndingDispositions& previous) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == sig) return &previous[i];
  }
  return nullptr;
}

// The calling thread's mask changed as how (SIG_BLOCK, SIG_UNBLOCK,
// SIG_SETMASK) says with set, until the scope ends. A thread started
// meanwhile inherits the changed mask.
class ScopedSignalMask {
 public:
  ScopedSignalMask(int how, const sigset_t& set) { ::pthread_sigmask(how, &set, &previous_); }
  ~ScopedSignalMask() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  ScopedSignalMask(const ScopedSignalMask&) = delete;
  ScopedSignalMask& operator=(const ScopedSignalMask&) = delete;

  // The mask it replaced.
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

// handler (or SIG_DFL, SIG_IGN) installed for sig until the scope ends, with
// nothing more blocked while it runs and no SA_RESTART: a waiting call
// returns when it has run.
class ScopedSignalHandler {
 public:
  ScopedSignalHandler(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(sig, &action, &previous_);
  }
  ~ScopedSignalHandler() { ::sigaction(sig_, &previous_, nullptr); }
  ScopedSignalHandler(const ScopedSignalHandler&) = delete;
  ScopedSignalHandler& operator=(const ScopedSignalHandler&) = delete;

 private:
  int sig_;
  struct sigaction previous_ {};
};

}  // namespace veskar
