#include "console/readline.h"

#include <optional>

#include "console/console.h"
#include "console/display.h"
#include "console/editor.h"
#include "console/keyreader.h"

namespace veskar {
namespace {

// Keys already waiting when one is read go in together, up to this many.
constexpr std::size_t kTypeAheadLimit = 16;

// One call of readLine: the line, and its display when there is a screen to
// show it on (standard output, else the terminal behind standard input).
class Reading {
 public:
  Reading(Console& console, ErrorSite endOfInput)
      : console_(console), host_(console.host), endOfInput_(endOfInput) {
    if (!host_.outputIsConsole() && !host_.inputIsConsole()) {
      host_.flushBeforeRead();
      return;
    }
    // With standard output redirected the prompt is not on the terminal:
    // the echo starts at its first column.
    const std::size_t start = host_.outputIsConsole() ? console.screen.column() : 0;
    display_.emplace(host_.terminalWidth(), start, host_.displayStyle());
    out_ = display_->open();
    send();
  }

  // Applies one key; a run of character keys is held back for one batch.
  void key(EditAction action, char ch) {
    if (action == EditAction::typeChar) {
      batch_ += ch;
      return;
    }
    typeBatch();
    note(applyAction(line_, action, ch));
  }

  // Applies one key on its own, with no batch.
  void keyAlone(EditAction action, char ch) {
    key(action, ch);
    typeBatch();
  }

  void resized() {
    if (!display_) return;
    redraw();
    out_ += display_->resize(host_.terminalWidth(), line_);
  }

  void continued() {
    if (!display_) return;
    typeBatch();
    const std::string_view prefix = host_.outputIsConsole() ? console_.screen.lineText() : std::string_view{};
    out_ += display_->repaint(prefix, line_);
  }

  // Shows the line once for all that happened since the last redraw, then
  // ends the call when Enter, a break key or the end of input came.
  std::optional<std::string> redrawAndFinish() {
    redraw();
    if (breakKey_ || endOfInputSeen_) {
      leaveScreen();
      if (breakKey_) breakAtPrompt();
      raiseRunTimeError(ErrorNumber::inputPastEnd, endOfInput_);
    }
    if (!accepted_) {
      send();
      return std::nullopt;
    }
    leaveScreen();
    // Redirected output gets the whole text once, right after the prompt.
    if (!host_.outputIsConsole()) host_.writeOut(line_.text);
    console_.screen.advanceColumn(line_.text.size());
    return line_.text;
  }

  void breakKey() {
    typeBatch();
    note(applyAction(line_, EditAction::breakKey));
  }
  // The cursor goes to the end of the text before the run ends.
  void endOfInput() {
    typeBatch();
    line_.cursor = line_.text.size();
    endOfInputSeen_ = true;
  }
  bool done() const { return accepted_ || breakKey_ || endOfInputSeen_; }

 private:
  void typeBatch() {
    if (batch_.empty()) return;
    note(veskar::typeBatch(line_, batch_));
    batch_.clear();
  }

  void note(const EditResult& r) {
    if (r.bell) ++bells_;
    accepted_ = accepted_ || r.accepted;
    breakKey_ = breakKey_ || r.breakKey;
  }

  void redraw() {
    typeBatch();
    if (display_) out_ += display_->update(line_, bells_);
    bells_ = 0;
  }

  void leaveScreen() {
    if (display_) {
      out_ += display_->close();
      // The line end that follows goes to standard output; the terminal
      // showing the echo moves to a new row by itself.
      if (!host_.outputIsConsole()) out_ += "\r\n";
    }
    send();
  }

  // One write for each redraw. Standard output is flushed first: with it
  // redirected, a program that sees the cursor on the terminal must already
  // find the prompt in the transcript.
  void send() {
    if (out_.empty()) return;
    host_.flushOut();
    host_.writeEcho(out_);
    out_.clear();
  }

  Console& console_;
  Host& host_;
  ErrorSite endOfInput_;
  EditLine line_;
  std::optional<LineDisplay> display_;
  std::string out_;
  std::string batch_;
  unsigned bells_ = 0;
  bool accepted_ = false;
  bool breakKey_ = false;
  bool endOfInputSeen_ = false;
};

// Standard input redirected: each byte is one key, with no batches.
std::string readBytes(Reading& reading, Host& host) {
  for (;;) {
    const int byte = host.readIn();
    if (byte == Host::kEndOfInput) {
      reading.endOfInput();
    } else if (byte == Host::kBreak) {
      reading.breakKey();
    } else if (byte == Host::kResized) {
      reading.resized();
    } else if (byte == Host::kContinued) {
      reading.continued();
    } else if (byte >= 0) {
      const auto code = static_cast<unsigned char>(byte);
      reading.keyAlone(actionForByte(code), static_cast<char>(code));
    }
    if (auto text = reading.redrawAndFinish()) return *text;
  }
}

// Standard input at a terminal: whole keys, and the keys typed ahead taken
// together with one redraw.
std::string readKeys(Reading& reading, Host& host) {
  KeyReader keys(host, host.displayStyle().utf8);
  for (;;) {
    std::size_t taken = 0;
    do {
      const KeyInput in = keys.next();
      ++taken;
      switch (in.kind) {
        case KeyInput::Kind::key:
          reading.key(actionForKey(in.key), static_cast<char>(in.key.code));
          break;
        case KeyInput::Kind::breakSignal:
          reading.breakKey();
          break;
        case KeyInput::Kind::endOfInput:
          reading.endOfInput();
          break;
        case KeyInput::Kind::resized:
          reading.resized();
          break;
        case KeyInput::Kind::continued:
          reading.continued();
          break;
      }
      // Keys after Enter or a break belong to the next reading.
    } while (!reading.done() && taken < kTypeAheadLimit && keys.pending());
    if (auto text = reading.redrawAndFinish()) return *text;
  }
}

}  // namespace

std::string readLine(Console& console, ErrorSite endOfInput) {
  Host& host = console.host;
  Reading reading(console, endOfInput);
  return host.inputIsConsole() ? readKeys(reading, host) : readBytes(reading, host);
}

}  // namespace veskar
