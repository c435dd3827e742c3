// SPDX-License-Identifier: MIT
// The modes each terminal gets. A mode is set only where the terminal is
// known to take it and where what the user had is known, so that the end
// gives exactly that back.
//
// The questions, at the first line, each batch ended by the primary device
// attributes request (CSI c), which every answering terminal answers last:
//   1. CSI c alone. No question at all where TERM names st (it prints a
//      complaint for every sequence it does not know) or the Linux console;
//      an answer of class 6 (a VT102: st, the Linux console under another
//      name) ends the questions there.
//   2. CSI > c (which terminal), DCS $ q SP q ST (the cursor style, DECRQSS),
//      CSI ? 1036 $ p (DECRQM: Alt sends ESC), CSI > q (XTVERSION: its name
//      and version), CSI c.
//   3. xterm only: CSI ? 4 m (XTQMODKEYS: its modifyOtherKeys), CSI c.
//
// What each terminal gets (set for the run / given back at every end):
//   xterm (CSI > 41 ; ...)  CSI > 4 ; 1 m  /  CSI > 4 ; v m, v as it answered
//                           (CSI > 4 m, its own setting, without an answer):
//                           Ctrl with a symbol as a key report.
//   tmux ($TMUX, CSI > 84)  ESC =  /  ESC >: the application keypad, so that
//                           its Enter arrives as ESC O M (tmux sends a LF for
//                           it otherwise); and CSI > 4 ; 1 m  /  CSI > 4 m,
//                           for its extended keys. tmux answers no question
//                           about either (DECRQM 1 and 66, CSI ? 4 m) nor
//                           takes XTSAVE/XTRESTORE; a pane starts with both
//                           off, as a shell's prompt leaves them.
//   any whose DECRQM says 1036 is reset (2): CSI ? 1036 h  /  CSI ? 1036 l
//                           (set already (1): nothing to do).
//   rxvt, st, screen, the Linux console, VTE and the rest: no keyboard mode.
//                           The keypad stays numeric there: its keys do what
//                           is printed on them (digits with NumLock, movement
//                           without, where the terminal tells them apart).
//   alacritty (TERM alacritty*): no keyboard mode either. Its keypad's Enter
//                           sends LF, as Ctrl-J does, in every mode it takes
//                           (0.11: the application keypad, DECCKM, LNM,
//                           modifyOtherKeys and the kitty keys change nothing
//                           of it); an LF typed there accepts the line, so
//                           Ctrl-J does too.
// The cursor: CSI n SP q with n as DECRQSS reported it; CSI 0 SP q (the
// terminal's default) where nothing answered; ESC [ ? 0 c on the Linux
// console. Then CSI ? 25 h. rxvt-unicode (TERM rxvt*, CSI > 85) gets no shape
// at all, for the run or after it: it answers no question about its shape
// (DECRQSS) or its blinking (its DECRQM 12 says reset whatever cursorBlink
// says), and knows no sequence for its own default (CSI 0 SP q is a blinking
// block there, also where its resources make it steady).
//
// What a resize does to the rows, by kind: terminal_reflow.cpp.
#include "editor/terminal_answers.h"

#include <string>

#include "editor/terminal_reflow.h"

namespace veskar {
namespace {

constexpr unsigned kVt102 = 6;

bool isTmux(TerminalName name, const TerminalAnswers& a) {
  return name == TerminalName::tmux || a.identity == identity::tmux;
}
bool isXterm(TerminalName name, const TerminalAnswers& a) {
  return a.identity == identity::xterm && name != TerminalName::tmux;
}

}  // namespace

void TerminalAnswers::note(const Key& key) {
  switch (key.name) {
    case KeyName::deviceAttributes:
      if (key.code == '?') {
        primary = true;
        terminalClass = key.row;
      } else {
        identity = key.row;
        identityVersion = key.column;
      }
      break;
    case KeyName::modeReport:
      if (key.code == '?' && key.row == 1036) metaSendsEscape = key.column;
      if (key.code == '>' && key.row == 4) modifyOtherKeys = key.column;
      break;
    case KeyName::versionReport:
      product = static_cast<TerminalProduct>(key.row);
      break;
    case KeyName::statusReport:
      if (key.code == 1 && key.column == 1) cursorStyle = key.row;
      break;
    default:
      break;
  }
}

std::string_view questionText(Question question) {
  switch (question) {
    case Question::primary:
      return "\x1b[c";
    case Question::identity:
      return "\x1b[>c\x1bP$q q\x1b\\\x1b[?1036$p\x1b[>q\x1b[c";
    case Question::modifyOtherKeys:
      return "\x1b[?4m\x1b[c";
    case Question::none:
      break;
  }
  return {};
}

Question nextQuestion(TerminalName name, const TerminalAnswers& answers, Question asked) {
  if (name == TerminalName::st || name == TerminalName::linuxConsole) return Question::none;
  if (asked == Question::none) return Question::primary;
  if (!answers.primary || answers.terminalClass == kVt102) return Question::none;
  if (asked == Question::primary) return Question::identity;
  if (asked == Question::identity && isXterm(name, answers)) return Question::modifyOtherKeys;
  return Question::none;
}

TerminalModes chooseTerminalModes(TerminalName name, const TerminalAnswers& answers) {
  TerminalModes m;
  if (isTmux(name, answers)) {
    m.set += "\x1b=\x1b[>4;1m";
    m.reset += "\x1b[>4m\x1b>";
  } else if (isXterm(name, answers)) {
    m.set += "\x1b[>4;1m";
    m.reset += answers.modifyOtherKeys ? "\x1b[>4;" + std::to_string(*answers.modifyOtherKeys) + "m"
                                       : std::string("\x1b[>4m");
  }
  if (answers.metaSendsEscape == 2u) {
    m.set += "\x1b[?1036h";
    m.reset += "\x1b[?1036l";
  }
  m.cursor = answers.identity == identity::rxvt ? CursorStyle::terminalsOwn : cursorStyleFor(name);
  if (m.cursor == CursorStyle::xterm) {
    m.cursorRestore = "\x1b[" + std::to_string(answers.cursorStyle.value_or(0)) + " q";
    m.cursorRestore += kShowCursor;
  } else {
    m.cursorRestore = restoreCursorSequence(m.cursor);
  }
  m.lineFeedAccepts = name == TerminalName::alacritty;
  m.reflow = reflowOf(name, answers);
  return m;
}

}  // namespace veskar
