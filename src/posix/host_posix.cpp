// SPDX-License-Identifier: MIT
#include "posix/host_posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "posix/terminal.h"
#include "posix/write_all.h"

namespace veskar {
namespace {

// The size in characters of the terminal at fd; all zero where none is.
struct winsize windowSize(int fd) {
  struct winsize size {};
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return size;
}

constexpr unsigned kDefaultWidth = 80;

bool containsNoCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && (text[i + k] | 0x20) == (word[k] | 0x20)) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The locale's character set as the environment names it, the first of
// LC_ALL, LC_CTYPE and LANG that is set.
bool localeIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string_view value = environment(name);
    if (!value.empty()) return containsNoCase(value, "UTF-8") || containsNoCase(value, "utf8");
  }
  return false;
}

DisplayStyle styleFromEnvironment() {
  DisplayStyle style;
  style.utf8 = localeIsUtf8();
  const std::string_view term = environment("TERM");
  // Without a TERM nothing is known of the terminal's sequences.
  style.dumb = term.empty() || term == "dumb";
  style.name = terminalNameFrom(term, std::getenv("TMUX") != nullptr);
  style.cursor = term.starts_with("linux") ? CursorStyle::linuxConsole : cursorStyleFor(style.name);
  return style;
}

// Whether standard input is a regular file or /dev/null: nobody then answers
// the prompts one by one, so nobody waits for one either.
bool inputIsFileOrNull() {
  struct stat in {};
  if (::fstat(STDIN_FILENO, &in) != 0) return false;
  if (S_ISREG(in.st_mode)) return true;
  struct stat null {};
  return S_ISCHR(in.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         in.st_rdev == null.st_rdev;
}

}  // namespace

PosixHost::PosixHost(bool outputClosed)
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1),
      outputIsConsole_(::isatty(STDOUT_FILENO) == 1),
      promptsAwaited_(!inputIsFileOrNull()),
      outputClosed_(outputClosed),
      style_(styleFromEnvironment()) {
  if (inputIsConsole_ && !outputIsConsole_) echoFd_ = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  displayFd_ = outputIsConsole_ ? STDOUT_FILENO : echoFd_;
  // Only a terminal at both ends can be asked.
  style_.utf8Unsure = !style_.utf8 && !style_.dumb && inputIsConsole_ && displayFd_ >= 0;
  style_.askModes = !style_.dumb && inputIsConsole_ && displayFd_ >= 0;
}

void PosixHost::setUtf8(bool utf8) {
  style_.utf8 = utf8;
  style_.utf8Unsure = false;
}

void PosixHost::setTerminalModes(const TerminalModes& modes) {
  style_.askModes = false;
  style_.cursor = modes.cursor;
  flushOut();
  useTerminalModes(modes.set, modes.reset, modes.cursorRestore);
}

PosixHost::~PosixHost() {
  endRun();
  writeBuffered();
  if (echoFd_ >= 0) ::close(echoFd_);
}

void PosixHost::beginRun() {
  if (hold_) return;
  TerminalSetup setup;
  setup.inputFd = inputIsConsole_ ? STDIN_FILENO : -1;
  setup.displayFd = displayFd_;
  setup.cursor = style_.cursor;
  setup.escapeSequences = !style_.dumb;
  setup.modesToCome = style_.askModes;
  struct termios before {};
  const bool canonical =
      inputIsConsole_ && ::tcgetattr(STDIN_FILENO, &before) == 0 && (before.c_lflag & ICANON) != 0;
  hold_.emplace(setup);
  int waiting = 0;
  if (canonical && ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    cookedBytes_ = static_cast<std::size_t>(waiting);
  }
}

void PosixHost::endRun() {
  if (!hold_) return;
  // The program end has flushed and reported; what is left here is lost
  // with the output.
  writeBuffered();
  hold_.reset();
}

void PosixHost::writeOut(std::string_view bytes) {
  out_.append(bytes);
  // Without a flush before the reads, a terminal is flushed at each line end.
  const bool lineOnTerminal =
      !promptsAwaited_ && outputIsConsole_ && bytes.find('\n') != std::string_view::npos;
  if (out_.size() >= 1 << 16 || lineOnTerminal) flushOut();
}

void PosixHost::flushBeforeRead() {
  if (promptsAwaited_) flushOut();
}

void PosixHost::flushOut() {
  if (const int error = writeBuffered(); error != 0) throw OutputLost{error};
}

int PosixHost::writeBuffered() {
  if (out_.empty() || outputLost_) {
    out_.clear();
    return 0;
  }
  int error = outputClosed_ ? EBADF : 0;
  if (error == 0 && !writeAll(STDOUT_FILENO, out_)) error = errno;
  out_.clear();
  outputLost_ = error != 0;
  return error;
}

void PosixHost::writeEcho(std::string_view bytes) {
  if (outputIsConsole_) {
    writeOut(bytes);
  } else if (echoFd_ >= 0) {
    writeAll(echoFd_, bytes);
  }
}

void PosixHost::writeError(std::string_view text) {
  flushOut();
  // A note that cannot be written is lost; the run's status says the rest.
  writeAll(STDERR_FILENO, text);
}

// Waits for input at most the given time (-1: without limit); false when the
// time passed or an event came first.
bool PosixHost::fill(int milliseconds) {
  const int ready = waitForInput(STDIN_FILENO, milliseconds);
  if (ready <= 0) return false;
  const ssize_t n = ::read(STDIN_FILENO, in_, sizeof in_);
  if (n < 0 && errno == EINTR) return false;
  if (n <= 0) {
    inEnded_ = true;
    return false;
  }
  inPos_ = 0;
  inLen_ = static_cast<std::size_t>(n);
  // Raw mode never makes a LF of Enter; canonical mode did (ICRNL).
  for (; cookedBytes_ > 0 && inPos_ < inLen_; --cookedBytes_, ++inPos_) {
    if (in_[inPos_] == '\n') in_[inPos_] = '\r';
  }
  inPos_ = 0;
  return true;
}

std::optional<HostEvent> PosixHost::nextBuffered() {
  if (auto event = takeTerminalEvent()) return event;
  if (inPos_ < inLen_) return HostEvent::byteRead(in_[inPos_++]);
  if (inEnded_) return HostEvent::of(HostEvent::Kind::endOfInput);
  return std::nullopt;
}

HostEvent PosixHost::readIn() {
  for (;;) {
    if (auto next = nextBuffered()) return *next;
    fill(-1);
  }
}

HostEvent PosixHost::readInWithin(int milliseconds) {
  if (auto next = nextBuffered()) return *next;
  // One wait: an event or the end of input cuts it short.
  fill(milliseconds);
  return nextBuffered().value_or(HostEvent::of(HostEvent::Kind::timeout));
}

bool PosixHost::inputPending() {
  if (inPos_ < inLen_) return true;
  if (inEnded_) return false;
  return waitForInput(STDIN_FILENO, 0) > 0;
}

void PosixHost::endInput() {
  inPos_ = inLen_ = 0;
  inEnded_ = true;
}

unsigned PosixHost::terminalWidth() {
  const unsigned columns = windowSize(displayFd_).ws_col;
  return columns > 0 ? columns : kDefaultWidth;
}

unsigned PosixHost::terminalRows() { return windowSize(displayFd_).ws_row; }

void PosixHost::discardPendingInput() {
  if (!inputIsConsole_) return;
  inPos_ = inLen_ = 0;
  cookedBytes_ = 0;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixHost::pauseBriefly() {
  struct timespec pause {
    0, 250'000'000L
  };
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace veskar
