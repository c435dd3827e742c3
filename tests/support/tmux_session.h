// SPDX-License-Identifier: MIT
// A command run in a tmux pane on a private server (its own socket, removed
// with the session): for what only a full terminal does, such as rewrapping
// its lines when it is resized.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace veskar::test {

class TmuxSession {
 public:
  // Empty where tmux can be run; else why not, for the test's skip message.
  static std::string unavailable();

  TmuxSession(const std::string& command, int cols, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys as tmux names them ("Left", "Enter") or literal text (literal).
  void sendKeys(const std::string& keys, bool literal = false);
  void resize(int cols, int rows);

  std::vector<std::string> rows();  // the pane's text, trailing blanks removed
  int cursorX();
  int cursorY();
  bool cursorVisible();
  bool keypadApplicationMode();  // ESC = in force
  int panePid();                 // the process the pane runs

  // Polls until the condition holds (true) or a generous deadline passes.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

 private:
  std::string run(const std::string& args);
  std::string dir_;
  std::string socket_;
};

}  // namespace veskar::test
