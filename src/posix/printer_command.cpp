// SPDX-License-Identifier: MIT
#include "posix/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/visible_text.h"
#include "posix/signals.h"
#include "posix/write_all.h"

extern char** environ;

namespace veskar {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

timespec timespecOf(milliseconds duration) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(duration.count() / 1000);
  t.tv_nsec = static_cast<long>(duration.count() % 1000) * 1'000'000;
  return t;
}

// Writing into a pipe whose reader has gone raises SIGPIPE. The last write
// to the command must answer EPIPE instead, whatever the process does with
// the signal by then (the run's end has put its own handling back), so the
// signal is held back around it, and a SIGPIPE that the write raised is taken
// away before it is let through again. (The writer's thread has every signal
// blocked: its SIGPIPE goes with it.)
class PipeSignalHeld {
 public:
  PipeSignalHeld() = default;
  // Before the mask is put back (the member after this body).
  ~PipeSignalHeld() {
    if (wasPending_) return;
    const sigset_t set = signalSet({SIGPIPE});
    const timespec noWait{0, 0};
    while (pending() && ::sigtimedwait(&set, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  static bool pending() {
    sigset_t set;
    ::sigpending(&set);
    return sigismember(&set, SIGPIPE) == 1;
  }

  const ScopedSignalMask held_{SIG_BLOCK, signalSet({SIGPIPE})};
  const bool wasPending_ = pending();  // once blocked
};

// How often the wait for a command looks whether it has ended, where the
// system cannot tell its end on a descriptor.
constexpr milliseconds kCommandPoll{10};

// A descriptor that turns readable when the child ends, so that the wait
// for it ends at once and not at the next look (a spooler command ends a
// millisecond after its input; the looks would add up to kCommandPoll to
// every printed run). -1 where the system has none (before Linux 5.3, or an
// emulator without the call): then the wait looks every kCommandPoll.
class ProcessWatch {
 public:
  explicit ProcessWatch(pid_t pid) {
#ifdef SYS_pidfd_open
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    static_cast<void>(pid);
#endif
  }
  ~ProcessWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

volatile std::sig_atomic_t waitInterrupted = 0;
extern "C" void onWaitInterrupt(int) { waitInterrupted = 1; }

// Ctrl-C at the terminal reaches the command too, and the command may end of
// it while the SIGINT meant for the wait is still blocked and pending here.
// Taken now, it counts as the interrupt it is, and cannot end the process
// once the default action is back.
bool takePendingInterrupt() {
  sigset_t pending;
  if (::sigpending(&pending) != 0 || sigismember(&pending, SIGINT) != 1) return false;
  const sigset_t interrupt = signalSet({SIGINT});
  const timespec now{0, 0};
  ::sigtimedwait(&interrupt, nullptr, &now);
  waitInterrupted = 1;
  return true;
}

// SIGINT taken as the end of the wait for a command, from before its input
// ends until the wait is over; outside the waits it stays blocked.
class InterruptCatch {
 public:
  // Blocked first, then caught (no restart: the wait returns at once); put
  // back the other way round.
  InterruptCatch() : letIn_(blocked_.previous()) {
    waitInterrupted = 0;
    sigdelset(&letIn_, SIGINT);
  }
  ~InterruptCatch() { takePendingInterrupt(); }
  InterruptCatch(const InterruptCatch&) = delete;
  InterruptCatch& operator=(const InterruptCatch&) = delete;
  const sigset_t* letIn() const { return &letIn_; }

 private:
  const ScopedSignalMask blocked_{SIG_BLOCK, signalSet({SIGINT})};
  const ScopedSignalHandler caught_{SIGINT, onWaitInterrupt};
  sigset_t letIn_;
};

// Waits for the command until the deadline or a SIGINT.
CommandEnd awaitCommand(pid_t pid, steady_clock::time_point deadline, const InterruptCatch& catcher) {
  const ProcessWatch watch(pid);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (waitInterrupted || takePendingInterrupt()) return CommandEnd{CommandEnd::Kind::interrupted, 0};
      return WIFSIGNALED(status) ? CommandEnd{CommandEnd::Kind::signalled, WTERMSIG(status)}
                                 : CommandEnd{CommandEnd::Kind::exited, WEXITSTATUS(status)};
    }
    // Reaped by someone else: its end cannot be known, and is no success.
    // (The start-up puts SIGCHLD back to its default, under which only this
    // wait reaps it.)
    if (r < 0 && errno == ECHILD) return CommandEnd{CommandEnd::Kind::unknown, 0};
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
    if (remaining.count() <= 0) return CommandEnd{CommandEnd::Kind::running, 0};
    const sigset_t* mask = catcher.letIn();
    if (watch.fd() >= 0) {
      pollfd end{watch.fd(), POLLIN, 0};
      const timespec wait = timespecOf(remaining);
      ::ppoll(&end, 1, &wait, mask);
    } else {
      const timespec slice = timespecOf(std::min(remaining, kCommandPoll));
      ::ppoll(nullptr, 0, &slice, mask);
    }
    // Ctrl-C at the terminal reaches the command too: the interrupt is the
    // answer, whether or not the command has ended of it meanwhile.
    if (waitInterrupted) return CommandEnd{CommandEnd::Kind::interrupted, 0};
  }
}

// The last bytes for the command, which its writer had not written yet, as
// far as the pipe takes them before the deadline or a SIGINT; false when some
// of them did not get in. How the job went is told by the command's end.
bool writeRest(int fd, std::string_view bytes, steady_clock::time_point deadline,
               const InterruptCatch& catcher) {
  const PipeSignalHeld held;
  while (!bytes.empty() && !waitInterrupted) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EPIPE: it has gone
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
    if (remaining.count() <= 0) return false;
    pollfd watch{fd, POLLOUT, 0};
    const timespec wait = timespecOf(remaining);
    sigset_t letIn = *catcher.letIn();
    sigaddset(&letIn, SIGPIPE);
    ::ppoll(&watch, 1, &wait, &letIn);
  }
  return bytes.empty();
}

// A reader of this program's own on the pipe whose write end is fd, opened
// before that end is closed: it reads nothing, so once the command has ended
// it tells how many bytes the command left unread (the pipe keeps them while
// any end is open). -1 where it cannot be had (no /proc): then only the
// bytes that met the pipe closed count as left.
int openUnreadWatch(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int unreadBytes(int watch) {
  int waiting = 0;
  return ::ioctl(watch, FIONREAD, &waiting) == 0 ? waiting : 0;
}

// A command that exited with status 0 has done its job only if it took all
// of its input.
CommandEnd judgedWithInput(const CommandEnd& end, bool inputLeft) {
  if (inputLeft && end.kind == CommandEnd::Kind::exited && end.code == 0) {
    return CommandEnd{CommandEnd::Kind::leftInput, 0};
  }
  return end;
}

// Letters, digits and the punctuation that means nothing to the shell.
bool isPlainCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_-./,+%@=:").find(c) != std::string_view::npos;
}

// Words the shell runs itself, with no program of that name behind them (or
// one that could not do the same from outside the shell).
bool isShellWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      // reserved words
      "case", "do", "done", "elif", "else", "esac", "fi", "for", "if", "in", "then", "until", "while",
      // special built-ins
      ".", ":", "break", "continue", "eval", "exec", "exit", "export", "readonly", "return", "set", "shift",
      "times", "trap", "unset",
      // built-ins that act on the shell itself
      "alias", "bg", "cd", "command", "fc", "fg", "getopts", "hash", "jobs", "local", "read", "type",
      "ulimit", "umask", "unalias", "wait"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

std::string secondsText(milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

}  // namespace

PrinterCondition conditionForCommandEnd(const CommandEnd& end) {
  switch (end.kind) {
    case CommandEnd::Kind::exited:
      if (end.code == 0) return PrinterCondition::done;
      // The shell's answers for a command it cannot run or cannot find.
      if (end.code == 126 || end.code == 127) return PrinterCondition::noSuchUnit;
      return PrinterCondition::otherFailure;
    case CommandEnd::Kind::signalled:
    case CommandEnd::Kind::unknown:
    case CommandEnd::Kind::leftInput:
      return PrinterCondition::otherFailure;
    case CommandEnd::Kind::running:
    case CommandEnd::Kind::interrupted:
      break;
  }
  return PrinterCondition::notReady;
}

std::string describeCommandEnd(const CommandEnd& end, milliseconds waited) {
  switch (end.kind) {
    case CommandEnd::Kind::exited: {
      std::string text = "exited with status " + std::to_string(end.code);
      if (end.code == 126) text += " (cannot be run)";
      if (end.code == 127) text += " (not found)";
      return text;
    }
    case CommandEnd::Kind::signalled: {
      const char* name = ::sigabbrev_np(end.code);
      return "was ended by signal " + std::to_string(end.code) +
             (name ? std::string(" (SIG") + name + ")" : "");
    }
    case CommandEnd::Kind::running:
      return "is still running after " + secondsText(waited) + " s and is left running";
    case CommandEnd::Kind::unknown:
      return "ended, and its exit status could not be learnt";
    case CommandEnd::Kind::leftInput:
      return "stopped reading its input and exited with status 0";
    case CommandEnd::Kind::interrupted:
      break;
  }
  return "had not ended when the wait for it was interrupted";
}

std::optional<std::vector<std::string>> plainWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else if (isPlainCharacter(c)) {
      word.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty() || words[0].find('=') != std::string::npos || isShellWord(words[0])) return std::nullopt;
  return words;
}

PrinterCommand::~PrinterCommand() {
  pipe_.reset();
  closePipe();
}

bool PrinterCommand::open() {
  if (fd_ >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const int readEnd = ends[0];
  const int writeEnd = ends[1];
  ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
  // A long trace goes through in fewer, larger writes, each waking the
  // command once; where the system refuses, the pipe keeps its size.
  ::fcntl(writeEnd, F_SETPIPE_SZ, static_cast<int>(PipeWriter::kHoldLimit));
  // Before the command starts, so that a writer that cannot be had leaves
  // no command behind.
  try {
    pipe_ = std::make_unique<PipeWriter>(writeEnd, timeout_);
  } catch (const std::exception&) {
    ::close(readEnd);
    ::close(writeEnd);
    return false;
  }
  const int failed = spawn(readEnd);
  ::close(readEnd);
  if (failed != 0) {
    pipe_.reset();
    ::close(writeEnd);
    tell(std::string("cannot be started: ") + std::strerror(failed));
    return false;
  }
  fd_ = writeEnd;
  return true;
}

// The files exec would try for name, in its order: name itself where it
// holds a slash, otherwise name in each folder of PATH (an empty folder is
// the current one; no PATH at all is the system's default).
std::vector<std::string> programPaths(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> paths;
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    paths.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
    if (colon == std::string_view::npos) return paths;
    folders.remove_prefix(colon + 1);
  }
}

// The descriptors first to last closed: at once, or, where the system
// cannot, one by one below openMax.
void closeRange(int first, int last, int openMax) {
  if (first > last) return;
  if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
  for (int fd = first; fd <= last && fd < openMax; ++fd) ::close(fd);
}

// In the child between fork and exec: async-signal-safe calls only, since
// the writer's thread may hold any lock of the C library at the fork. Never
// returns.
[[noreturn]] void execCommand(const std::vector<std::string>& paths, char* const argv[], int readEnd,
                              int errorEnd, int openMax) {
  // The command gets the signals as a shell would give them, not as this
  // program has set them for its own run (SIGPIPE and SIGXFSZ ignored,
  // SIGINT caught); the parent blocked every signal around the fork.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (const int sig : {SIGPIPE, SIGINT, SIGXFSZ}) ::sigaction(sig, &byDefault, nullptr);
  ::dup2(readEnd, STDIN_FILENO);
  // What the command prints (a spooler's request id) must not enter the
  // dialogue on standard output, which scripts compare byte for byte.
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  // Nothing else: a descriptor this program was given open is not the
  // command's business. The error pipe closes itself at the exec.
  closeRange(STDERR_FILENO + 1, errorEnd - 1, openMax);
  closeRange(errorEnd + 1, INT_MAX, openMax);
  const sigset_t none = signalSet({});
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  // As execvp tries them: a file that is not there is passed over, one
  // that may not be run remembered, any other failure final.
  int failed = ENOENT;
  bool refused = false;
  for (const std::string& path : paths) {
    ::execve(path.c_str(), argv, environ);
    failed = errno;
    if (failed == EACCES) {
      refused = true;
    } else if (failed != ENOENT && failed != ENOTDIR) {
      break;
    }
  }
  if (refused && (failed == ENOENT || failed == ENOTDIR)) failed = EACCES;
  [[maybe_unused]] const ssize_t told = ::write(errorEnd, &failed, sizeof failed);
  ::_exit(127);
}

int PrinterCommand::spawn(int readEnd) {
  // Started directly, the system tells at once whether it can be run. A
  // file that is no program (ENOEXEC) is a script without a "#!" line,
  // which the shell runs.
  int spawned = ENOEXEC;
  if (auto plain = plainWords(command_)) spawned = spawnWith(*plain, readEnd);
  if (spawned == ENOEXEC) spawned = spawnWith({"/bin/sh", "-c", command_}, readEnd);
  return spawned;
}

// fork and exec with a pipe that tells the exec's failure, rather than
// posix_spawn, whose child under qemu-user cannot hand its failure back and
// only exits 127: then a command that cannot be run would be found out only
// at the end, unlike on a machine of its own.
int PrinterCommand::spawnWith(std::vector<std::string> words, int readEnd) {
  const std::vector<std::string> paths = programPaths(words[0]);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const long openMax = ::sysconf(_SC_OPEN_MAX);
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  pid_t pid = -1;
  int forkFailure = 0;
  {
    const ScopedSignalMask blocked(SIG_SETMASK, allSignals());
    pid = ::fork();
    forkFailure = errno;
    if (pid == 0) {
      execCommand(paths, argv.data(), readEnd, errorPipe[1],
                  openMax > 0 && openMax < INT_MAX ? static_cast<int>(openMax) : 65536);
    }
  }
  ::close(errorPipe[1]);
  if (pid < 0) {
    ::close(errorPipe[0]);
    return forkFailure;
  }
  int failed = 0;
  ssize_t got = 0;
  do {
    got = ::read(errorPipe[0], &failed, sizeof failed);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  if (got != static_cast<ssize_t>(sizeof failed)) {
    pid_ = pid;
    return 0;
  }
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return failed;
}

// Once per echoed statement: the common outcome handled here.
PrinterCondition PrinterCommand::write(std::string_view bytes) {
  if (fd_ < 0) return PrinterCondition::refused;
  const PipeWriter::Outcome outcome = pipe_->put(bytes);
  return outcome == PipeWriter::Outcome::done ? PrinterCondition::done : outcomeOf(outcome);
}

// Nothing then waits: the ring has room for both.
PairWritten PrinterCommand::writePair(std::string_view first, std::string_view second) {
  if (fd_ >= 0 && first.data() + first.size() == second.data()) {
    if (const auto outcome = pipe_->putAtOnce({first.data(), first.size() + second.size()})) {
      return {outcomeOf(*outcome), false};
    }
  }
  return PrinterDevice::writePair(first, second);
}

PrinterCondition PrinterCommand::outcomeOf(PipeWriter::Outcome outcome) {
  switch (outcome) {
    case PipeWriter::Outcome::done:
      break;
    case PipeWriter::Outcome::timedOut:
      return PrinterCondition::notReady;
    case PipeWriter::Outcome::readerGone:
      // Lost, as a pipe loses what its reader never read; judged at the end.
      inputLost_ = true;
      break;
  }
  return PrinterCondition::done;
}

void PrinterCommand::closePipe() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PrinterCondition PrinterCommand::finish() {
  if (!hasJob()) return PrinterCondition::done;
  finished_ = true;
  const InterruptCatch catcher;
  const auto deadline = steady_clock::now() + timeout_;
  const bool restWritten = writeRest(fd_, pipe_->stop(), deadline, catcher);
  const bool dropped = inputLost_ || pipe_->droppedBytes() || !restWritten;
  const int watch = openUnreadWatch(fd_);
  // The end of its input: the spooler has the whole job.
  closePipe();
  const CommandEnd end =
      waitInterrupted ? CommandEnd{CommandEnd::Kind::interrupted, 0} : awaitCommand(pid_, deadline, catcher);
  // Judged once it has ended, so that no race decides: whatever it did not
  // read is still in the pipe.
  const int unread = watch >= 0 ? unreadBytes(watch) : 0;
  if (watch >= 0) ::close(watch);
  const CommandEnd judged = judgedWithInput(end, dropped || unread > 0);
  pipe_.reset();
  const PrinterCondition condition = conditionForCommandEnd(judged);
  if (condition != PrinterCondition::done) {
    tell(describeCommandEnd(judged, timeout_) + "; the printout may be lost");
  }
  return condition;
}

// A note beside the dialogue: where standard error fails too, nobody is left
// to tell.
void PrinterCommand::tell(const std::string& what) const {
  writeAll(STDERR_FILENO, "veskar: printer command \"" + visibleText(command_) + "\" " + what + "\n");
}

}  // namespace veskar
