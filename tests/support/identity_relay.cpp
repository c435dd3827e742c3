// SPDX-License-Identifier: MIT
// identity_relay COMMAND [ARG...]: runs the command on a pseudo-terminal of
// its own and relays between it and the terminal on standard input and
// output, passing everything both ways but the terminal's answers to the
// secondary device attributes request (CSI > ... c). To the command the
// terminal is then one that does not say which it is, while everything else
// it does (rewrapping its rows, answering the cursor position) stays its own.
// The window size is passed on as it changes; the relay ends with the
// command, with its status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "posix/write_all.h"

using veskar::writeAll;

namespace {

volatile sig_atomic_t resized = 0;

void onResize(int) { resized = 1; }

void passSize(int master) {
  struct winsize size {};
  if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ::ioctl(master, TIOCSWINSZ, &size);
}

// How much of the front of bytes is a version answer: its length when
// whole, 0 when it is none, npos when it may still become one.
std::size_t versionAnswer(const std::string& bytes) {
  const std::string start = "\x1bP>|";
  constexpr std::size_t kLongest = 64;
  const std::size_t head = std::min(bytes.size(), start.size());
  if (bytes.compare(0, head, start, 0, head) != 0) return 0;
  const std::size_t end = bytes.find("\x1b\\", start.size());
  if (end != std::string::npos) return end + 2;
  return bytes.size() > kLongest ? 0 : std::string::npos;
}

// The same for an identity answer, or a version answer.
std::size_t identityAnswer(const std::string& bytes) {
  if (const std::size_t n = versionAnswer(bytes); n != 0) return n;
  const std::string start = "\x1b[>";
  const std::size_t head = std::min(bytes.size(), start.size());
  if (bytes.compare(0, head, start, 0, head) != 0) return 0;
  for (std::size_t i = start.size(); i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 'c') return i + 1;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return std::string::npos;
}

// The terminal's bytes without identity answers; a possible start of one at
// the end is kept back for the next read (or a pause).
std::string filtered(std::string& held) {
  std::string out;
  std::size_t i = 0;
  while (i < held.size()) {
    if (held[i] != '\x1b') {
      out += held[i++];
      continue;
    }
    const std::size_t n = identityAnswer(held.substr(i));
    if (n == std::string::npos) break;
    if (n > 0) {
      i += n;
    } else {
      out += held[i++];
    }
  }
  held.erase(0, i);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 2;
  const char* slaveName = ::ptsname(master);
  if (!slaveName) return 2;
  passSize(master);
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slaveName, O_RDWR);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(127);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) ::close(slave);
    ::close(master);
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  struct termios saved {};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct sigaction action {};
  action.sa_handler = onResize;
  ::sigaction(SIGWINCH, &action, nullptr);
  std::string held;
  for (;;) {
    if (resized) {
      resized = 0;
      passSize(master);
    }
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
    // A start of an answer held back goes on after a pause (an Esc key).
    const int ready = ::poll(p, 2, held.empty() ? -1 : 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    char buf[4096];
    if (ready == 0) {
      writeAll(master, held);
      held.clear();
      continue;
    }
    if (p[1].revents != 0) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;  // the command's side closed: it has ended
      if (!writeAll(STDOUT_FILENO, std::string_view(buf, static_cast<std::size_t>(n)))) break;
    }
    if (p[0].revents != 0) {
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      held.append(buf, static_cast<std::size_t>(n));
      if (!writeAll(master, filtered(held))) break;
    }
  }
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ::kill(child, SIGHUP);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
