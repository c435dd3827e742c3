// SPDX-License-Identifier: MIT
// Each terminal's reflow as seen when its width went 80 -> 40 -> 80 -> 60 ->
// 80 under a line of two rows, and what it answers (primary; secondary device
// attributes; XTVERSION):
//   xterm 379         ?64;...   >41;379;0    XTerm(379)       keeps its rows
//   st 0.9            ?6        (not asked: TERM names it)    keeps its rows
//   mlterm 3.9        ?63;...   >24;279;0    -                keeps its rows
//   vim 9.0 :terminal ?1;2      >0;100;0     libvterm(0.3)    keeps its rows
//   neovim 0.7        ?1;2      >0;100;0     -                keeps its rows
//   mosh 1.4          ?62       >1;10;0      -                keeps its rows
//   tmux 3.3a         ?1;2      >84;0;0      tmux 3.3a        rewraps
//   kitty 0.26        ?62;      >1;4000;26   kitty(0.26.5)    rewraps
//   alacritty 0.11    ?6        (not asked: class 6; TERM=alacritty) rewraps
//   konsole 22.12     ?62;1;4   >1;115;0     Konsole 22.12.3  cursor to the line's first row
//   rxvt-unicode 9.30 ?1;2      >85;95;0     -                cursor to the line's first row
//                                                             once the screen has scrolled
// screen (83) and VTE (65) rewrap. The answer's own words count first: the
// name ($TERM, $TMUX) is inherited by whatever runs inside (vim's terminal
// in tmux still has $TMUX), and says only where nothing more specific came.
// A class-6 terminal that TERM does not name may be st (keeping its rows) or
// alacritty (rewrapping), and an identity of 1 without a version may be mosh
// or an old VTE: of no known kind.
#include "editor/terminal_reflow.h"

#include <optional>

namespace veskar {
namespace {

std::optional<Reflow> byProduct(TerminalProduct product) {
  switch (product) {
    case TerminalProduct::xterm:
    case TerminalProduct::libvterm:
      return Reflow::keepsRows;
    case TerminalProduct::kitty:
    case TerminalProduct::tmux:
      return Reflow::rewraps;
    case TerminalProduct::konsole:
      return Reflow::toLineStart;
    case TerminalProduct::none:
    case TerminalProduct::other:
      break;
  }
  return std::nullopt;
}

std::optional<Reflow> byIdentity(const TerminalAnswers& a) {
  constexpr unsigned kVersionOfLibvterm = 100, kVersionOfMosh = 10;
  if (!a.identity) return std::nullopt;
  switch (*a.identity) {
    case identity::xterm:
    case identity::mlterm:
      return Reflow::keepsRows;
    case identity::vte:
    case identity::screen:
    case identity::tmux:
      return Reflow::rewraps;
    case identity::rxvt:
      return Reflow::toLineStart;
    case identity::libvterm:
      if (a.identityVersion == kVersionOfLibvterm) return Reflow::keepsRows;
      break;
    case identity::mosh:
      if (a.identityVersion == kVersionOfMosh) return Reflow::keepsRows;
      break;
    default:
      break;
  }
  return std::nullopt;
}

Reflow byName(TerminalName name) {
  switch (name) {
    case TerminalName::tmux:
    case TerminalName::screen:
    case TerminalName::alacritty:
      return Reflow::rewraps;
    case TerminalName::rxvt:
      return Reflow::toLineStart;
    case TerminalName::st:
    case TerminalName::linuxConsole:
      return Reflow::keepsRows;
    case TerminalName::unknown:
      break;
  }
  return Reflow::unknown;
}

}  // namespace

Reflow reflowOf(TerminalName name, const TerminalAnswers& answers) {
  if (const auto r = byProduct(answers.product)) return *r;
  if (const auto r = byIdentity(answers)) return *r;
  return byName(name);
}

}  // namespace veskar
