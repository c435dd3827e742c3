/*
 * Reads standard input and writes standard output through POSIX descriptors, gathering output in
 * out_ and serving input from in_ a block at a time. beginRun takes over two signals and puts the
 * terminal in raw mode; endRun undoes both from the saved copies, and the destructor calls it in
 * case nobody else did. The SIGINT handler only sets a flag, which readIn turns into kBreak ahead
 * of bytes still buffered.
 */
#include "console/host_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace veskar {
namespace {

// Set by the SIGINT handler; taken as a break key at the next key read.
volatile std::sig_atomic_t breakSignalled = 0;

extern "C" void onInterrupt(int) { breakSignalled = 1; }

struct sigaction savedInterrupt;
struct sigaction savedPipe;

// write may take only part of the bytes, so the loop sends the rest and retries after a signal. On
// false, part may already have gone out.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

PosixHost::PosixHost()
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1), outputIsConsole_(::isatty(STDOUT_FILENO) == 1) {
  // With output redirected, typed text is echoed to the terminal itself and stays out of the
  // output. If the open fails, echoFd_ stays negative and writeEcho drops the text.
  if (inputIsConsole_ && !outputIsConsole_) echoFd_ = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
}

PosixHost::~PosixHost() {
  endRun();
  flushOut();
  if (echoFd_ >= 0) ::close(echoFd_);
}

void PosixHost::beginRun() {
  if (runStarted_) return;
  runStarted_ = true;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read returns to take the break
  ::sigaction(SIGINT, &sa, &savedInterrupt);
  // A closed output pipe must not kill the run with the terminal left raw.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &savedPipe);
  if (inputIsConsole_ && ::tcgetattr(STDIN_FILENO, &savedTermios_) == 0) {
    termiosSaved_ = true;
    struct termios raw = savedTermios_;
    // Without ICRNL, Enter arrives as CR (13), not LF; without ISIG below, Ctrl-C arrives as byte
    // 3, not as a signal.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP));
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
}

void PosixHost::endRun() {
  if (!runStarted_) return;
  runStarted_ = false;
  // Pending output must leave while the terminal is still raw, since it carries its own CR LF;
  // TCSADRAIN then waits until it has been sent.
  flushOut();
  if (termiosSaved_) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios_);
  ::sigaction(SIGINT, &savedInterrupt, nullptr);
  ::sigaction(SIGPIPE, &savedPipe, nullptr);
}

void PosixHost::writeOut(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= 1 << 16) flushOut();
}

void PosixHost::flushOut() {
  if (out_.empty()) return;
  // Once the reader has gone, output is dropped; the run goes on to its end.
  if (!outputBroken_ && !writeAll(STDOUT_FILENO, out_)) outputBroken_ = true;
  out_.clear();
}

void PosixHost::writeEcho(std::string_view bytes) {
  if (outputIsConsole_) {
    writeOut(bytes);
  } else if (echoFd_ >= 0) {
    writeAll(echoFd_, bytes);
  }
}

int PosixHost::readIn() {
  for (;;) {
    if (breakSignalled) {
      breakSignalled = 0;
      return kBreak;
    }
    if (inPos_ < inLen_) return static_cast<unsigned char>(in_[inPos_++]);
    if (inEnded_) return kEndOfInput;
    const ssize_t n = ::read(STDIN_FILENO, in_, sizeof in_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read error counts as the end of input, and the end is remembered: later calls do not
      // read again.
      inEnded_ = true;
      return kEndOfInput;
    }
    inPos_ = 0;
    inLen_ = static_cast<std::size_t>(n);
  }
}

void PosixHost::discardPendingInput() {
  if (!inputIsConsole_) return;
  inPos_ = inLen_ = 0;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixHost::pauseBriefly() {
  struct timespec pause {0, 250 * 1000 * 1000};
  // nanosleep stores the time left back in pause, so an interrupted sleep resumes instead of
  // starting over.
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void PosixHost::waitForKey() {
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace veskar
