// SPDX-License-Identifier: MIT
// A command run in a real X terminal (xterm, rxvt-unicode, st or alacritty,
// the last with software GL) on a private
// X server (Xvfb), for what only the terminal itself does: its own key
// encoding, its answers, and a terminal that does not rewrap its lines on a
// resize. Keys go in through the X server (xdotool, as if typed on the
// keyboard); the screen is read back by replaying the terminal's log (every
// byte the command wrote: xterm's -lf, st's -o) through libvterm. rxvt-unicode
// and alacritty keep no log: their screen is not read back, and their tests
// look at what the command leaves in a file. A resize is replayed at the point of the log where
// it happened, so resize only while the program is idle.
//
// mlterm, kitty and konsole keep no log either: like every one of them, their
// screen can be read as its text selected with the mouse (selection(), with
// xsel). A terminal that gives the X server no size steps (alacritty, kitty,
// konsole; rxvt-unicode's miss) is resized by pixels: its cell width is measured before the
// command starts, which waits for that.
//
// Where X cannot start (no Xvfb, terminal or xdotool, or a server that
// fails), the session is unavailable and names what is missing ("no st on
// PATH (Debian: stterm)") or what failed; the tests skip with that message.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/vterm_screen.h"

namespace veskar::test {

enum class X11Terminal { xterm, urxvt, st, alacritty, mlterm, kitty, konsole };

// The terminal's program name.
const char* programOf(X11Terminal terminal);

struct XtermOptions {
  X11Terminal terminal = X11Terminal::xterm;
  std::string command;  // run with /bin/sh -c in the terminal
  int cols = 80;
  int rows = 25;
  std::vector<std::string> env;        // NAME=VALUE for xterm and the command
  std::vector<std::string> resources;  // X resources for xterm and rxvt-unicode (-xrm); st takes none
};

class XtermSession {
 public:
  explicit XtermSession(const XtermOptions& options);
  ~XtermSession();
  XtermSession(const XtermSession&) = delete;
  XtermSession& operator=(const XtermSession&) = delete;

  // Empty when the session runs; else why it could not start.
  const std::string& unavailable() const { return unavailable_; }

  // Characters typed as they are (xdotool type), or keys by their X names
  // with modifiers ("alt+a", "ctrl+minus", "KP_Enter"; xdotool key) or by
  // their key codes ("79": the keypad's 7 and Home, as the keyboard sends it
  // with the server's NumLock as it stands).
  void type(const std::string& text);
  void key(const std::string& names);
  // The window to a new size in characters; returns once the terminal has it
  // (the program on it sees the new size). By pixels, the rows stay.
  bool resize(int cols, int rows);
  // The whole window's text, selected with the mouse as a user would (a row
  // the terminal wrapped comes as one line with the next, at most
  // terminals); empty without xsel (Debian: xsel).
  std::string selection();

  // The screen as the log shows it so far.
  VtermScreen& screen();
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
  // Whether the screen shows text on some row.
  bool screenShows(const std::string& text);

  // The process running the given executable under xterm; -1 when none.
  pid_t find(const std::string& executable);
  // The window's distinct pictures (its pixels, as xwd dumps them) seen
  // over the time given, taken every few tens of milliseconds: one where
  // nothing moves, two where the cursor blinks. Empty without xwd.
  std::set<std::string> looks(std::chrono::milliseconds span);
  // The looks once the window has settled: the first that two spans in a
  // row agree on (a terminal draws a change some time after it took it).
  // Empty when none do within a few tries.
  std::set<std::string> settledLooks(std::chrono::milliseconds span);

  // Whether xterm has ended (its command ended).
  bool ended();
  // What the terminal wrote to its standard error so far.
  std::string terminalErrors() const;

 private:
  void start(const XtermOptions& options);
  bool startServer();
  bool calibrate();
  int pixelsFor(int cols) const;
  pid_t shellPid();
  bool findWindow();
  void readLog();

  std::string unavailable_;
  std::string dir_;
  std::string display_;
  std::string window_;
  std::string logPath_;
  std::vector<std::string> env_;
  pid_t server_ = -1;
  pid_t xterm_ = -1;
  bool xtermEnded_ = false;
  std::unique_ptr<VtermScreen> screen_;
  std::size_t logRead_ = 0;
  bool bySteps_ = true;   // the X server resizes it in whole cells
  int selectionTop_ = 3;  // a pixel of its first cell
  int selectionLeft_ = 3;
  double cellWidth_ = 0;  // else, in pixels: from measured sizes
  int widthAt80_ = 0;
};

}  // namespace veskar::test
