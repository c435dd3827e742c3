// SPDX-License-Identifier: MIT
#include "console/editor_driver.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/terminal_probe.h"
#include "editor/display.h"
#include "editor/editor.h"
#include "editor/key_reader.h"

namespace veskar {
namespace {

// Keys already waiting when one is read go in together, up to this many.
constexpr std::size_t kTypeAheadLimit = 16;

// One call of readLine: the line, and its display when there is a screen to
// show it on (standard output, else the terminal behind standard input).
class Reading {
 public:
  Reading(Console& console, ErrorSite endOfInput, KeyReader& keys)
      : console_(console), host_(console.host), keys_(keys), endOfInput_(endOfInput) {
    if (!host_.outputIsConsole() && !host_.inputIsConsole()) {
      host_.flushBeforeRead();
      return;
    }
    // With standard output redirected the prompt is taken as not on the
    // terminal, the echo starting at its first column, until the terminal
    // says otherwise (placeLine).
    const std::size_t start = host_.outputIsConsole() ? console.screen.column() : 0;
    const std::string_view prefix = host_.outputIsConsole() ? console.screen.lineText() : std::string_view{};
    display_.emplace(host_.terminalWidth(), start, host_.displayStyle(), prefix);
    display_->setHeight(host_.terminalRows(), promptOnTerminal());
    out_ = display_->open();
    send();
  }

  // Applies one key or event; a run of character keys is held back for one
  // batch, shown with the next redraw.
  void apply(const InputEvent& in) {
    placeLine();
    switch (in.kind) {
      case InputEvent::Kind::key:
        key(in.action, in.ch);
        break;
      case InputEvent::Kind::ctrlBreak:
        key(EditAction::breakKey, 0);
        break;
      case InputEvent::Kind::endOfInput:
        endOfInput();
        break;
      case InputEvent::Kind::resized:
        resized();
        break;
      case InputEvent::Kind::continued:
        continued();
        break;
      case InputEvent::Kind::timeout:
      case InputEvent::Kind::cursorReport:
      case InputEvent::Kind::terminalAnswer:
        break;
    }
  }

  // Shows the line once for all that happened since the last redraw, then
  // ends the call when Enter, a break key or the end of input came.
  std::optional<std::string> redrawAndFinish() {
    redraw();
    if (end_ == End::breakKey || end_ == End::endOfInput) {
      leaveScreen();
      if (end_ == End::breakKey) breakAtPrompt();
      raiseRunTimeError(ErrorNumber::inputPastEnd, endOfInput_);
    }
    if (end_ == End::none) {
      send();
      return std::nullopt;
    }
    leaveScreen();
    // Redirected output gets the whole text once, right after the prompt.
    if (!host_.outputIsConsole()) host_.writeOut(line_.text);
    console_.screen.advanceColumn(line_.text.size());
    return line_.text;
  }

  bool done() const { return end_ != End::none; }

 private:
  // How the line's reading ends: Enter, a break key or the end of input.
  enum class End : std::uint8_t { none, accepted, breakKey, endOfInput };

  void key(EditAction action, char ch) {
    if (action == EditAction::typeChar) {
      batch_ += ch;
      return;
    }
    typeBatch();
    note(applyAction(line_, action, ch));
  }

  // With standard output redirected, its reader may copy it to the terminal
  // (as tee does): then the prompt stands there before the line, and the
  // cursor's column after it says where the line starts. Asked once the
  // first key has come, when the reader has long shown the prompt.
  void placeLine() {
    if (!display_ || placed_ || host_.outputIsConsole()) return;
    placed_ = true;
    const std::optional<CursorPosition> at = keys_.cursorPosition();
    if (!at || at->column <= 1) return;
    const unsigned width = host_.terminalWidth();
    // In the last column: the prompt ended at the right edge.
    const std::size_t start = at->column >= width ? width : at->column - 1;
    display_.emplace(width, start, host_.displayStyle());
    copied_ = true;
    display_->setHeight(host_.terminalRows(), promptOnTerminal());
  }

  // The cursor goes to the end of the text before the run ends.
  void endOfInput() {
    typeBatch();
    line_.cursor = line_.text.size();
    endWith(End::endOfInput);
  }

  // Where the cursor now stands after the terminal's own change tells what
  // that change was: asked once what was drawn before is on the screen.
  void resized() {
    if (!display_) return;
    typeBatch();
    send();
    const unsigned width = host_.terminalWidth();
    const std::optional<CursorPosition> at = keys_.cursorPosition();
    // Resized again while it answered (a window being dragged): the answer
    // may be of either size. The newer size's own signal is still to come,
    // and its answer tells.
    if (host_.terminalWidth() != width) return;
    display_->setHeight(host_.terminalRows(), promptOnTerminal());
    out_ += display_->resize(width, line_, at ? std::optional<unsigned>(at->column) : std::nullopt,
                             promptOnTerminal(), console_.terminalReflow);
  }

  void continued() {
    if (!display_) return;
    typeBatch();
    send();
    const std::optional<CursorPosition> at = keys_.cursorPosition();
    out_ +=
        display_->repaint(promptOnTerminal(), line_, at ? std::optional<unsigned>(at->column) : std::nullopt);
  }

  // The text before the line on its screen line, when the terminal shows it.
  std::string_view promptOnTerminal() const {
    return host_.outputIsConsole() || copied_ ? console_.screen.lineText() : std::string_view{};
  }

  void typeBatch() {
    if (batch_.empty()) return;
    note(veskar::typeBatch(line_, batch_));
    batch_.clear();
  }

  void note(const EditResult& r) {
    if (r.bell) ++bells_;
    if (r.accepted) endWith(End::accepted);
    if (r.breakKey) endWith(End::breakKey);
  }

  // The first end stands: no key is applied after it.
  void endWith(End end) {
    if (end_ == End::none) end_ = end;
  }

  void redraw() {
    typeBatch();
    if (display_) out_ += display_->update(line_, bells_);
    bells_ = 0;
  }

  void leaveScreen() {
    if (display_) {
      // What standard output's reader copies to the terminal takes the
      // echo's place: the echo is taken off, so nothing shows twice.
      if (copied_) out_ += display_->update(EditLine{});
      out_ += display_->close();
      // Else the line end that follows goes to standard output only; the
      // terminal showing the echo moves to a new row by itself.
      if (!host_.outputIsConsole() && !copied_) out_ += "\r\n";
    }
    send();
  }

  // One write for each redraw. With standard output redirected it is flushed
  // first: a program that sees the cursor on the terminal must already find
  // the prompt in the transcript. At the console the echo goes into standard
  // output and is flushed with it, before the next key is awaited.
  void send() {
    // The prompt is flushed also when there is no echo (a dumb terminal), but
    // only for a reader who waits for it: input from a file or /dev/null
    // leaves the output buffered.
    if (out_.empty()) {
      host_.flushBeforeRead();
      return;
    }
    if (!host_.outputIsConsole()) host_.flushOut();
    host_.writeEcho(out_);
    if (host_.outputIsConsole()) host_.flushOut();
    out_.clear();
  }

  Console& console_;
  Host& host_;
  KeyReader& keys_;
  ErrorSite endOfInput_;
  EditLine line_;
  std::optional<LineDisplay> display_;
  std::string out_;
  std::string batch_;
  unsigned bells_ = 0;
  End end_ = End::none;
  bool placed_ = false;  // the terminal asked where the line starts
  bool copied_ = false;  // standard output is copied to the terminal
};

}  // namespace

std::string readLine(Console& console, ErrorSite endOfInput) {
  Host& host = console.host;
  if (host.displayStyle().askModes) learnTerminal(console);
  if (host.displayStyle().utf8Unsure) askCharacterSet(console);
  KeyReader& keys = console.keys;
  Reading reading(console, endOfInput, keys);
  // At a terminal the keys typed ahead go in together, with one redraw;
  // redirected input is shown byte by byte.
  const std::size_t batchLimit = host.inputIsConsole() ? kTypeAheadLimit : 1;
  const bool redirected = !host.inputIsConsole();
  if (redirected) console.lineEnds.entryStarts();
  for (;;) {
    std::size_t taken = 0;
    do {
      InputEvent in = keys.next();
      if (taken == 0 && terminalGone(in, keys, host)) in = InputEvent::of(InputEvent::Kind::endOfInput);
      // Redirected input's keys are its bytes.
      if (redirected && in.kind == InputEvent::Kind::key) console.lineEnds.byteRead(in.ch);
      reading.apply(in);
      ++taken;
      // Keys after Enter or a break belong to the next reading.
    } while (!reading.done() && taken < batchLimit && keys.pending());
    if (auto text = reading.redrawAndFinish()) return *text;
  }
}

}  // namespace veskar
