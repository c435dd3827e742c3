// SPDX-License-Identifier: MIT
#include "support/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/scratch.h"
#include "support/tools.h"

namespace veskar::test {
namespace {

// Single quotes for sh (not named quoted, which std::quoted would shadow).
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Inside single quotes sh knows no escape, so the quote is closed, an escaped one added and
      // a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

const std::string& tmuxPath() {
  // Looked up at the first call and then kept, an empty result too.
  static const std::string path = findTool("tmux");
  return path;
}

}  // namespace

std::string TmuxSession::unavailable() { return tmuxPath().empty() ? "no tmux on PATH (Debian: tmux)" : ""; }

// The server's socket in a directory of its own, removed with it.
TmuxSession::TmuxSession(const std::string& command, int cols, int rows) {
  // The base directory is asked for with the length still to be added (25 characters), since a
  // Unix socket's path must fit a short fixed field.
  std::string dir =
      (socketScratchBase(std::string("veskar-tmux-XXXXXX/socket").size()) / "veskar-tmux-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in place, hence the modifiable copy.
  if (!::mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  socket_ = dir_ + "/socket";
  // Detached (-d), so no client terminal sets the size. The quotes keep the command one argument
  // through the sh that run() starts.
  run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
      shellQuoted(command));
}

TmuxSession::~TmuxSession() {
  // The server must be told to end while its socket is still there; rmdir then succeeds only on an
  // empty directory.
  run("kill-server");
  ::unlink(socket_.c_str());
  ::rmdir(dir_.c_str());
}

std::string TmuxSession::run(const std::string& args) {
  // No configuration file: the server's defaults, whoever runs the test.
  const std::string line =
      shellQuoted(tmuxPath()) + " -S " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
  // sh parses args, so callers quote what it would change: an unquoted #{cursor_x} would begin a
  // comment. The exit status is not looked at; a tmux command that fails just yields what it
  // printed, often nothing.
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) throw std::runtime_error("tmux");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

void TmuxSession::sendKeys(const std::string& keys, bool literal) {
  // Without -l the text Enter presses that key; with it, the five letters are typed.
  run(std::string("send-keys ") + (literal ? "-l " : "") + shellQuoted(keys));
}

void TmuxSession::resize(int cols, int rows) {
  run("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxSession::rows() {
  std::vector<std::string> out;
  std::istringstream text(run("capture-pane -p"));
  for (std::string row; std::getline(text, row);) out.push_back(row);
  return out;
}

// The leading 0 keeps stoi from throwing on empty output, which then reads as 0; 12 becomes 012,
// still twelve in base ten.
int TmuxSession::cursorX() { return std::stoi("0" + run("display-message -p '#{cursor_x}'")); }
int TmuxSession::cursorY() { return std::stoi("0" + run("display-message -p '#{cursor_y}'")); }
int TmuxSession::panePid() { return std::atoi(run("display-message -p '#{pane_pid}'").c_str()); }

bool TmuxSession::keypadApplicationMode() {
  // The output ends in a newline, so only its start is compared; no output counts as false.
  return run("display-message -p '#{keypad_flag}'").starts_with("1");
}

bool TmuxSession::cursorVisible() { return run("display-message -p '#{cursor_flag}'").starts_with("1"); }

bool TmuxSession::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so it runs at least once, even with a limit of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace veskar::test
