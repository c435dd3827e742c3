// SPDX-License-Identifier: MIT
// How the console screen shows characters and the cursor: what the host
// knows of its terminal, and what the display and the terminal's owner need.
#pragma once

#include <cstdint>
#include <string_view>

namespace veskar {

// Which sequences set the cursor's shape: xterm's (DECSCUSR), the Linux
// console's, or none: the terminal's own shape is never changed where no
// sequence can give it back (rxvt-unicode answers no question about its
// shape or blinking, and draws DECSCUSR 0 as a blinking block whatever its
// resources say).
enum class CursorStyle : std::uint8_t { xterm, linuxConsole, terminalsOwn };

// What the environment names the terminal as.
enum class TerminalName : std::uint8_t {
  unknown,
  tmux,          // $TMUX set, or TERM tmux*
  screen,        // TERM screen* without $TMUX
  rxvt,          // TERM rxvt*
  st,            // TERM st or st-*: it prints a complaint for each sequence it does not know
  linuxConsole,  // TERM linux*
  alacritty,     // TERM alacritty*: it answers as st does, but rewraps its rows on a resize
};

// The name from $TERM and whether $TMUX is set (inside tmux TERM may be
// anything the user chose, often xterm-256color).
constexpr TerminalName terminalNameFrom(std::string_view term, bool tmuxSet) {
  if (tmuxSet || term.starts_with("tmux")) return TerminalName::tmux;
  if (term.starts_with("screen")) return TerminalName::screen;
  if (term.starts_with("rxvt")) return TerminalName::rxvt;
  if (term == "st" || term.starts_with("st-")) return TerminalName::st;
  if (term.starts_with("linux")) return TerminalName::linuxConsole;
  if (term.starts_with("alacritty")) return TerminalName::alacritty;
  return TerminalName::unknown;
}

// The shape sequences a terminal of that name takes.
constexpr CursorStyle cursorStyleFor(TerminalName name) {
  if (name == TerminalName::linuxConsole) return CursorStyle::linuxConsole;
  if (name == TerminalName::rxvt) return CursorStyle::terminalsOwn;
  return CursorStyle::xterm;
}

// Outside line reading the cursor is hidden; at the end of the run the
// terminal gets its own shape back and a visible cursor.
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view restoreCursorSequence(CursorStyle style) {
  switch (style) {
    case CursorStyle::linuxConsole:
      return "\x1b[?0c\x1b[?25h";
    case CursorStyle::terminalsOwn:
      return kShowCursor;
    case CursorStyle::xterm:
      break;
  }
  return "\x1b[0 q\x1b[?25h";
}

struct DisplayStyle {
  bool utf8 = true;  // the terminal takes and sends UTF-8
  CursorStyle cursor = CursorStyle::xterm;
  bool dumb = false;  // TERM=dumb or none: no cursor movement or cursor shape sequences at all
  // The locale does not say UTF-8, yet the terminal may take it (the locale
  // is often not passed on over ssh or into a container): to be asked.
  // Host::setUtf8, the answer, ends it.
  bool utf8Unsure = false;
  TerminalName name = TerminalName::unknown;
  // The terminal is to be asked about itself (at both ends of the run's
  // console) before the first line: which modes it gets.
  bool askModes = false;
};

}  // namespace veskar
