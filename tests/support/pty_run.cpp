// SPDX-License-Identifier: MIT
#include "support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace veskar::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kJobSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

[[noreturn]] void fail(const char* what) {
  const char* message = std::strerror(errno);
  if (::write(2, what, std::strlen(what)) < 0 || ::write(2, message, std::strlen(message)) < 0) _exit(127);
  _exit(127);
}

[[noreturn]] void execProgram(const PtyOptions& o, int slave, int inFd, int outFd) {
  ::setpgid(0, 0);
  // Still in the background until this call (SIGTTOU is ignored here).
  if (::tcsetpgrp(slave, ::getpid()) != 0) fail("tcsetpgrp: ");
  ::dup2(inFd >= 0 ? inFd : slave, 0);
  ::dup2(outFd >= 0 ? outFd : slave, 1);
  ::dup2(slave, 2);
  struct rlimit noCore {
    0, 0
  };
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::setenv("LANG", o.lang.c_str(), 1);
  if (o.term.empty()) {
    ::unsetenv("TERM");
  } else {
    ::setenv("TERM", o.term.c_str(), 1);
  }
  for (const std::string& entry : o.env) ::putenv(const_cast<char*>(entry.c_str()));
  // Under AddressSanitizer the ending signals keep their default action, as
  // in the plain build, instead of ending in the sanitizer's report.
  ::setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0", 0);
  // Signals as a shell leaves them for its job.
  for (int sig : kJobSignals) ::signal(sig, SIG_DFL);
  if (o.hangupIgnored) ::signal(SIGHUP, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execl(o.binary.c_str(), o.binary.c_str(), static_cast<char*>(nullptr));
  fail("exec: ");
}

// The program runs as a shell's foreground job: a process group of its own in
// the terminal's session, whose leader (this "shell") is its parent. Job
// control depends on it: a stop signal sent to a process group that has no
// parent in the session outside the group (an orphaned group) is dropped.
// The shell ends the way the program ended, so that the test sees it.
[[noreturn]] void runShell(const PtyOptions& o, int slave, int inFd, int outFd, int pidFd) {
  ::setsid();
  if (::ioctl(slave, TIOCSCTTY, 0) != 0) fail("TIOCSCTTY: ");
  for (int sig : kJobSignals) ::signal(sig, SIG_IGN);
  pid_t copier = -1;
  int pipeFd[2] = {-1, -1};
  if (o.copyOutput) {
    if (::pipe(pipeFd) != 0) fail("pipe: ");
    copier = ::fork();
    if (copier < 0) fail("fork: ");
    if (copier == 0) {
      ::close(pipeFd[1]);
      char buf[4096];
      ssize_t n;
      while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) {
        if (::write(slave, buf, static_cast<std::size_t>(n)) != n ||
            ::write(outFd, buf, static_cast<std::size_t>(n)) != n) {
          _exit(1);
        }
      }
      _exit(0);
    }
    ::close(pipeFd[0]);
  }
  const pid_t program = ::fork();
  if (program < 0) fail("fork: ");
  if (program == 0) execProgram(o, slave, inFd, o.copyOutput ? pipeFd[1] : outFd);
  if (o.copyOutput) ::close(pipeFd[1]);
  ::setpgid(program, program);
  if (::write(pidFd, &program, sizeof program) != sizeof program) fail("write: ");
  ::close(pidFd);
  int status = 0;
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  // The copy is whole once the copier has read the pipe's end.
  while (copier > 0 && ::waitpid(copier, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), sig);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

PtyRun::PtyRun(const PtyOptions& o)
    : screen_(o.rows, o.cols), answers_(o.answers), answerDelay_(o.answerDelay) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(o.rows);
  size.ws_col = static_cast<unsigned short>(o.cols);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  ::tcgetattr(slave_, &initial_);
  if (::write(master_, o.typedBeforeStart.data(), o.typedBeforeStart.size()) !=
      static_cast<ssize_t>(o.typedBeforeStart.size())) {
    throw std::runtime_error("typing ahead");
  }
  // The line discipline takes typed bytes in later, on its own: they must
  // have passed it, canonical, before the program can change the mode.
  for (int tries = 0; !o.typedBeforeStart.empty() && tries < 1000; ++tries) {
    int taken = 0;
    ::ioctl(slave_, FIONREAD, &taken);
    if (taken >= static_cast<int>(o.typedBeforeStart.size())) break;
    ::usleep(1000);
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // The flag belongs to the open terminal, which the program shares.
  if (o.nonBlocking) ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
  int outFd = -1;
  if (o.redirectOutput || o.copyOutput) {
    std::string path = (std::filesystem::temp_directory_path() / "veskar-pty-out-XXXXXX").string();
    outFd = ::mkstemp(path.data());
    if (outFd < 0) throw std::runtime_error("mkstemp");
    outputPath_ = path;
  }
  int inFd = -1;
  if (!o.input.empty()) {
    std::string path = (std::filesystem::temp_directory_path() / "veskar-pty-in-XXXXXX").string();
    inFd = ::mkstemp(path.data());
    if (inFd < 0 || ::write(inFd, o.input.data(), o.input.size()) != static_cast<ssize_t>(o.input.size())) {
      throw std::runtime_error("input file");
    }
    ::lseek(inFd, 0, SEEK_SET);
    ::unlink(path.c_str());
  }
  int pidPipe[2];
  if (::pipe2(pidPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  shell_ = ::fork();
  if (shell_ < 0) throw std::runtime_error("fork");
  if (shell_ == 0) runShell(o, slave_, inFd, outFd, pidPipe[1]);
  ::close(pidPipe[1]);
  pid_t program = -1;
  const bool started = ::read(pidPipe[0], &program, sizeof program) == sizeof program;
  ::close(pidPipe[0]);
  if (outFd >= 0) ::close(outFd);
  if (inFd >= 0) ::close(inFd);
  if (!started) throw std::runtime_error("the program did not start");
  pid_ = program;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyRun::~PtyRun() {
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    ::kill(pid_, SIGCONT);
    ::waitpid(shell_, nullptr, 0);
  }
  ::close(master_);
  ::close(slave_);
  if (!outputPath_.empty()) ::unlink(outputPath_.c_str());
}

void PtyRun::deliverAnswers() {
  while (!delayed_.empty() && delayed_.front().first <= Clock::now()) {
    const std::string answer = std::move(delayed_.front().second);
    delayed_.pop_front();
    type(answer);
  }
}

void PtyRun::pump(int milliseconds) {
  deliverAnswers();
  struct pollfd p {
    master_, POLLIN, 0
  };
  if (!delayed_.empty()) {
    const auto due = std::chrono::ceil<std::chrono::milliseconds>(delayed_.front().first - Clock::now());
    milliseconds = std::clamp(static_cast<int>(due.count()), 0, milliseconds);
  }
  const int ready = ::poll(&p, 1, milliseconds);
  deliverAnswers();
  if (ready <= 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    received_.append(buf, static_cast<std::size_t>(n));
    const std::string replies = screen_.takeReplies();
    if (answers_ && answerDelay_.count() > 0 && !replies.empty()) {
      delayed_.emplace_back(Clock::now() + answerDelay_, replies);
    } else if (answers_) {
      type(replies);
    }
  }
}

void PtyRun::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        pump(10);
        continue;
      }
      throw std::runtime_error("write to the terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtyRun::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    pump(0);
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    pump(20);
  }
}

bool PtyRun::staysFalse(const std::function<bool()>& condition, std::chrono::milliseconds span) {
  return !waitFor(condition, span);
}

bool PtyRun::screenShows(std::string_view text) const {
  for (int r = 0; r < screen_.rows(); ++r) {
    if (screen_.row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

void PtyRun::signal(int sig) { ::kill(pid_, sig); }

void PtyRun::resize(int rows, int cols) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  screen_.resize(rows, cols);
  // The kernel sends SIGWINCH to the terminal's foreground process group.
  ::ioctl(master_, TIOCSWINSZ, &size);
}

struct termios PtyRun::termios() const {
  struct termios t {};
  ::tcgetattr(slave_, &t);
  return t;
}

int PtyRun::unreadInput() const {
  int n = 0;
  ::ioctl(slave_, FIONREAD, &n);
  return n;
}

int PtyRun::unreadOutput() const {
  int n = 0;
  ::ioctl(master_, FIONREAD, &n);
  return n;
}

bool PtyRun::exitedNow() {
  if (exited_) return true;
  if (::waitpid(shell_, &status_, WNOHANG) == shell_) exited_ = true;
  return exited_;
}

bool PtyRun::waitingForInput() const { return processWaitsForInput(pid_); }

namespace {

// The first word of /proc/PATH/syscall: the number of the system call the
// task is blocked in, or -1 when it runs or is blocked outside one.
long blockedCall(const std::string& path) {
  std::ifstream in(path);
  std::string first;
  in >> first;
  if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(first);
}

// The numbers the kernel shows for a task waiting in read, poll and select,
// seen by blocking a thread of this process in each. They are this
// architecture's SYS_ numbers, except under an emulator (qemu-user), where
// the kernel sees the host's calls that the emulator makes for them.
std::vector<long> observedWaitingCalls() {
  std::vector<long> numbers;
  int fds[2];
  if (::pipe(fds) != 0) return numbers;
  const auto observe = [&](void (*wait)(int)) {
    std::atomic<pid_t> tid{0};
    std::thread waiter([&] {
      tid = static_cast<pid_t>(::syscall(SYS_gettid));
      wait(fds[0]);
    });
    while (tid == 0) std::this_thread::yield();
    const std::string path = "/proc/self/task/" + std::to_string(tid.load()) + "/syscall";
    // The same number three times in a row, 5 ms apart: the thread waits there.
    long last = -1;
    int same = 0;
    for (int i = 0; i < 400 && same < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const long now = blockedCall(path);
      same = now >= 0 && now == last ? same + 1 : 0;
      last = now;
    }
    if (same >= 3) numbers.push_back(last);
    if (::write(fds[1], "x", 1) != 1) std::abort();  // wakes it; it reads the byte
    waiter.join();
  };
  observe([](int fd) {
    char c;
    if (::read(fd, &c, 1) < 0) std::abort();
  });
  observe([](int fd) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    char c;
    if (::poll(&p, 1, -1) < 0 || ::read(fd, &c, 1) < 0) std::abort();
  });
  observe([](int fd) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    char c;
    if (::select(fd + 1, &set, nullptr, nullptr, nullptr) < 0 || ::read(fd, &c, 1) < 0) std::abort();
  });
  ::close(fds[0]);
  ::close(fds[1]);
  return numbers;
}

#if defined(__i386__)
// Whether the process runs a 64-bit program (the shell beside these 32-bit
// tests): the class byte of its ELF header.
bool runs64BitProgram(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/exe", std::ios::binary);
  char header[5] = {};
  return in.read(header, sizeof header) && header[4] == 2;
}
#endif

bool isInputWait([[maybe_unused]] pid_t pid, long number) {
#if defined(__i386__)
  // A 64-bit process shows the x86-64 numbers: read, poll, select, pselect6
  // and ppoll.
  if (runs64BitProgram(pid)) {
    const long waits[] = {0, 7, 23, 270, 271};
    return std::find(std::begin(waits), std::end(waits), number) != std::end(waits);
  }
#endif
  static const std::vector<long> observed = observedWaitingCalls();
  if (std::find(observed.begin(), observed.end(), number) != observed.end()) return true;
    // Newer architectures (aarch64, riscv64) have only ppoll and pselect6.
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
#ifdef SYS_select
  if (number == SYS_select) return true;
#endif
#ifdef SYS__newselect
  if (number == SYS__newselect) return true;
#endif
  return number == SYS_ppoll || number == SYS_read || number == SYS_pselect6;
}

}  // namespace

bool processIsBlocked(pid_t pid) { return blockedCall("/proc/" + std::to_string(pid) + "/syscall") >= 0; }

bool processWaitsForInput(pid_t pid) {
  const long number = blockedCall("/proc/" + std::to_string(pid) + "/syscall");
  return number >= 0 && isInputWait(pid, number);
}

// One reading of the call: two could see the wait for input, then the
// program woken by typed keys between them, and take that for a write.
bool PtyRun::heldUpWriting() const {
  const long number = blockedCall("/proc/" + std::to_string(pid_) + "/syscall");
  return number >= 0 && !isInputWait(pid_, number);
}

int PtyRun::waitExit() {
  if (!waitFor([&] { return exitedNow(); })) return -1;
  pump(0);
  return status_;
}

bool PtyRun::waitStopped() {
  return waitFor([&] {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return state == "T";
  });
}

std::string PtyRun::output() const {
  std::ifstream in(outputPath_, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool sameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace veskar::test
