#include "console/readline.h"

#include "console/console.h"
#include "console/editor.h"

namespace veskar {
namespace {

// A plain echo on the console screen: the changed part of the line is written
// again and the cursor moved back with backspaces. It stays on one row.
class PlainEcho {
 public:
  explicit PlainEcho(Host& host) : host_(host) {}

  void show(const EditLine& line, const EditResult& r, std::size_t cursorBefore) {
    std::string out;
    std::size_t at = cursorBefore;
    if (r.changedFrom != std::string::npos) {
      out.append(at - r.changedFrom, '\b');
      out.append(line.text, r.changedFrom);
      at = line.text.size();
      if (r.oldLength > line.text.size()) {
        out.append(r.oldLength - line.text.size(), ' ');
        at = r.oldLength;
      }
    }
    if (line.cursor < at) {
      out.append(at - line.cursor, '\b');
    } else {
      out.append(line.text, at, line.cursor - at);
    }
    if (!out.empty()) host_.writeEcho(out);
  }

 private:
  Host& host_;
};

}  // namespace

std::string readLine(Console& console, ErrorSite endOfInput) {
  Host& host = console.host;
  host.flushOut();
  EditLine line;
  PlainEcho echo(host);
  for (;;) {
    const int key = host.readIn();
    const std::size_t cursorBefore = line.cursor;
    if (key == Host::kEndOfInput) {
      line.cursor = line.text.size();
      echo.show(line, EditResult{}, cursorBefore);
      raiseRunTimeError(ErrorNumber::inputPastEnd, endOfInput);
    }
    const auto code = static_cast<unsigned char>(key);
    const EditAction action = key == Host::kBreak ? EditAction::breakKey : actionForByte(code);
    const EditResult r = applyAction(line, action, static_cast<char>(code));
    if (r.bell) host.writeEcho("\a");
    echo.show(line, r, cursorBefore);
    if (r.breakKey) breakAtPrompt();
    if (r.accepted) {
      // Redirected output gets the whole text once, right after the prompt.
      if (!host.outputIsConsole()) host.writeOut(line.text);
      console.screen.advanceColumn(line.text.size());
      return line.text;
    }
  }
}

}  // namespace veskar
