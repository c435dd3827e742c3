// SPDX-License-Identifier: MIT
#include "console/terminal_probe.h"

#include <optional>
#include <string>

#include "editor/terminal_answers.h"

namespace veskar {

// A terminal whose other end has gone may still be held open by the program
// that ran it there, which sends its end-of-file character (Ctrl-D) once and
// nothing more. A Ctrl-D alone, not among other keys, is therefore checked:
// a live terminal answers a cursor position request, over a slow link within
// a few of the round trips it has shown.
bool terminalGone(const InputEvent& in, KeyReader& keys, Host& host) {
  constexpr char kCtrlD = 4;
  if (!host.inputIsConsole() || in.kind != InputEvent::Kind::key || in.ch != kCtrlD ||
      in.action != EditAction::typeChar || keys.pending()) {
    return false;
  }
  if (keys.cursorPosition(true)) return false;
  host.endInput();
  return true;
}

// A known two-byte character written at the cursor moves it one column on a
// terminal that takes UTF-8 and two on one that does not; it is blanked
// again. Asked once, before the first line that starts clear of the right
// edge; without an answer the locale's word stands.
void askCharacterSet(Console& console) {
  Host& host = console.host;
  const std::optional<CursorPosition> before = console.keys.cursorPosition();
  if (!before) {
    host.setUtf8(false);
    return;
  }
  if (before->column + 2 > host.terminalWidth()) return;
  host.writeEcho("\xc3\xa9");
  const std::optional<CursorPosition> after = console.keys.cursorPosition();
  if (!after || after->row != before->row || after->column <= before->column) {
    host.setUtf8(false);
    return;
  }
  const unsigned moved = after->column - before->column;
  host.setUtf8(moved == 1);
  const std::string back = "\x1b[" + std::to_string(moved) + "D";
  host.writeEcho(back + std::string(moved, ' ') + back);
}

// The terminal's answers about itself decide its modes, once, before the
// first line: the batches of questions follow each other as the answers
// allow.
void learnTerminal(Console& console) {
  Host& host = console.host;
  const TerminalName name = host.displayStyle().name;
  TerminalAnswers answers;
  for (Question q = nextQuestion(name, answers, Question::none); q != Question::none;
       q = nextQuestion(name, answers, q)) {
    for (const Key& key : console.keys.answersTo(questionText(q))) answers.note(key);
  }
  const TerminalModes modes = chooseTerminalModes(name, answers);
  // A resize already seen tells more than the kind.
  if (console.terminalReflow == Reflow::unknown) console.terminalReflow = modes.reflow;
  if (modes.lineFeedAccepts) console.keys.takeLineFeedAsEnter();
  host.setTerminalModes(modes);
}

}  // namespace veskar
