// SPDX-License-Identifier: MIT
#include "support/process_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/pty_run.h"

namespace veskar::test {
namespace {

// The parent from /proc/PID/stat: the fields after the name, which may hold
// blanks and parentheses itself, so the last ')' ends it.
pid_t parentOf(pid_t pid) {
  // A process that has ended leaves the line empty, so no ')' is found and the result is -1. From
  // "42 (a) b) S 7" the parent read is 7.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  char state = 0;
  int parent = -1;
  if (std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Process directories have names of digits alone; this passes over entries such as "self".
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      out.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  ::closedir(dir);
  return out;
}

std::string executableOf(pid_t pid) {
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // readlink writes no terminating null, so its count sets the length; a failure gives an empty
  // string.
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The kernel's exe link is already resolved, so a wanted path must have its symbolic links
// followed before the two can compare equal. A path that cannot be resolved stays as given.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The executable, or under an emulator (qemu-user, whose own executable the
// kernel shows) the program it was given among its arguments.
bool runs(pid_t pid, const std::string& want) {
  if (executableOf(pid) == want) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  for (std::string arg; std::getline(in, arg, '\0');) {
    // A bare word without a slash is passed over, since realpath would look it up in this
    // process's own directory.
    if (!arg.empty() && arg.find('/') != std::string::npos && canonical(arg) == want) return true;
  }
  return false;
}

// The terminal on the process's standard input, opened anew; -1 when none.
int openInputTerminal(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/0";
  // O_NOCTTY keeps the terminal from becoming this process's controlling one, and O_NONBLOCK keeps
  // the open from waiting, as it could on a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && ::isatty(fd) != 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// kill takes 0 and negative numbers as process groups or as every process, so the -1 of a failed
// findDescendant must not reach it.
bool signalProcess(pid_t pid, int sig) { return pid > 1 && ::kill(pid, sig) == 0; }

pid_t findDescendant(pid_t root, const std::string& exe) {
  const std::string want = canonical(exe);
  const std::vector<pid_t> all = allProcesses();
  // The nearest descendant that matches, level by level.
  const auto nearest = [&](auto matches) {
    std::vector<pid_t> level{root};
    while (!level.empty()) {
      std::vector<pid_t> next;
      for (pid_t pid : all) {
        const pid_t parent = parentOf(pid);
        for (pid_t p : level) {
          if (parent == p) next.push_back(pid);
        }
      }
      for (pid_t pid : next) {
        if (want.empty() || matches(pid)) return pid;
      }
      level = next;
    }
    return pid_t{-1};
  };
  // The program's own executable first: a shell that runs it (sh -c PROGRAM,
  // as neovim's :terminal does) names it among its arguments too, one level
  // nearer. An argument decides only where no executable matches (under
  // qemu-user, whose own executable the kernel shows).
  const pid_t own = nearest([&](pid_t pid) { return executableOf(pid) == want; });
  return own > 0 ? own : nearest([&](pid_t pid) { return runs(pid, want); });
}

bool runsExecutable(pid_t pid, const std::string& exe) { return runs(pid, canonical(exe)); }

char processState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t end = stat.rfind(')');
  // The state letter stands two places after the last ')', past one blank; 0 means that it could
  // not be read.
  if (end == std::string::npos || end + 2 >= stat.size()) return 0;
  return stat[end + 2];
}

bool signalPending(pid_t pid, int sig) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // SigPnd holds the signals pending for the thread, ShdPnd those for the whole process; either
    // counts.
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      // Signal n is bit n - 1 of the hexadecimal mask: signal 15 shows as 4000.
      if ((mask >> (sig - 1)) & 1) return true;
    }
  }
  return false;
}

// The settings belong to the terminal and not to a descriptor, so a fresh opening shows what the
// process has set.
std::optional<struct termios> inputTerminalSettings(pid_t pid) {
  const int fd = openInputTerminal(pid);
  if (fd < 0) return std::nullopt;
  struct termios t {};
  const bool read = ::tcgetattr(fd, &t) == 0;
  ::close(fd);
  if (!read) return std::nullopt;
  return t;
}

TerminalSize inputTerminalSize(pid_t pid) {
  const int fd = openInputTerminal(pid);
  if (fd < 0) return {};
  struct winsize size {};
  const bool read = ::ioctl(fd, TIOCGWINSZ, &size) == 0;
  ::close(fd);
  if (!read) return {};
  return {size.ws_col, size.ws_row};
}

ProcessGroups processGroups(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t end = stat.rfind(')');
  ProcessGroups groups;
  if (end == std::string::npos) return groups;
  char state = 0;
  int parent = 0, group = 0, session = 0, tty = 0, foreground = 0;
  // Session and tty are read only to reach the foreground group after them; unless all six fields
  // convert, groups keeps its defaults.
  if (std::sscanf(stat.c_str() + end + 1, " %c %d %d %d %d %d", &state, &parent, &group, &session, &tty,
                  &foreground) == 6) {
    groups.own = group;
    groups.terminalForeground = foreground;
  }
  return groups;
}

bool waitsForKey(pid_t pid) {
  const std::optional<struct termios> t = inputTerminalSettings(pid);
  // With ICANON on, a read waits for a whole line, so waiting for input alone does not mean
  // waiting for a key.
  return t && (t->c_lflag & ICANON) == 0 && processWaitsForInput(pid);
}

}  // namespace veskar::test
