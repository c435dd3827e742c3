// SPDX-License-Identifier: MIT
// What a process under test is doing, read from /proc and its terminal: for
// harnesses whose program is not their own child (tmux panes, xterm).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

namespace veskar::test {

// Sends sig to the one process pid; refuses anything but a real process id
// (kill with 0 or -1 would signal whole groups or every process).
bool signalProcess(pid_t pid, int sig);

// The first process below root (children, then their children) whose
// executable is exe (any, when exe is empty); -1 when there is none. Under an
// emulator (qemu-user) the process runs exe when the emulator was given it.
pid_t findDescendant(pid_t root, const std::string& exe);

// Whether the process runs the executable.
bool runsExecutable(pid_t pid, const std::string& exe);

// The process's state letter from /proc (R, S, T, Z, ...); 0 when it is gone.
char processState(pid_t pid);

// Whether the signal is pending for the process (sent, not yet delivered).
bool signalPending(pid_t pid, int sig);

// The settings of the terminal on the process's standard input, read through
// /proc; none when it has none or is gone.
std::optional<struct termios> inputTerminalSettings(pid_t pid);

// Its size (columns, rows); {0, 0} when unknown.
struct TerminalSize {
  int cols = 0;
  int rows = 0;
};
TerminalSize inputTerminalSize(pid_t pid);

// The process's group and its controlling terminal's foreground group.
struct ProcessGroups {
  pid_t own = -1;
  pid_t terminalForeground = -1;
};
ProcessGroups processGroups(pid_t pid);

// The process reads keys raw and is blocked waiting for one: what keys are
// sent to it after this holds reach it whole (before its terminal is raw, a
// process can also wait in a read, for instance the loader's).
bool waitsForKey(pid_t pid);

}  // namespace veskar::test
