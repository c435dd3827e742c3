// SPDX-License-Identifier: MIT
// Which keyboard and cursor modes this terminal gets for the run, decided once
// from what its name says ($TERM, $TMUX) and what it answers about itself, and
// how each is given back at the end. Pure: the questions are sent and the
// answers read by the caller; the sequences per terminal are listed at the top
// of terminal_answers.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/key_decoder.h"
#include "editor/terminal_product.h"
#include "host/display_style.h"
#include "host/terminal_modes.h"

namespace veskar {

// The batches of questions, in the order they are sent. Each ends with the
// primary device-attributes request, which every terminal that answers at
// all answers, and in order: once its answer is in, every answer to the
// batch is.
enum class Question : std::uint8_t {
  none,
  primary,          // the primary device attributes alone
  identity,         // which terminal; the cursor style; whether Alt sends ESC
  modifyOtherKeys,  // xterm: its modifyOtherKeys setting
};
std::string_view questionText(Question question);

// The first number of the secondary device attributes, for the terminals
// told apart by it (libvterm and mosh only with their version).
namespace identity {
inline constexpr unsigned libvterm = 0, mosh = 1, mlterm = 24, xterm = 41, vte = 65, screen = 83, tmux = 84,
                          rxvt = 85;
}  // namespace identity

struct TerminalAnswers {
  bool primary = false;                     // the primary device attributes came
  unsigned terminalClass = 0;               // their first number: 6 for a VT102 (st, the Linux console)
  std::optional<unsigned> identity;         // the secondary ones' first number: 41 xterm, 84 tmux, ...
  std::optional<unsigned> identityVersion;  // and their second
  TerminalProduct product = TerminalProduct::none;  // from its name and version (XTVERSION)
  std::optional<unsigned> cursorStyle;              // the DECSCUSR value in force
  std::optional<unsigned> metaSendsEscape;          // mode 1036: 1 set, 2 reset (others: not changeable)
  std::optional<unsigned> modifyOtherKeys;          // xterm's value in force
  // Takes one answer in.
  void note(const Key& key);
};

// What to ask after the batch last asked (none: at the start) and the
// answers so far; none when nothing more.
Question nextQuestion(TerminalName name, const TerminalAnswers& answers, Question asked);

// With no answer at all (none asked, or none came): no keyboard mode, and the
// cursor back to the terminal's default shape.
TerminalModes chooseTerminalModes(TerminalName name, const TerminalAnswers& answers);

}  // namespace veskar
