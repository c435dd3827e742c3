// SPDX-License-Identifier: MIT
// The keys of standard input, as the line editor takes them: on a terminal
// the host's bytes go through the key decoder, with the pause that tells a
// lone Esc from the start of a sequence; redirected input is read byte by
// byte, each byte a key of its own. The terminal's cursor position is asked
// for here too, since its answer comes in among the keys.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "editor/answer_wait.h"
#include "host/host_event.h"

namespace veskar {

class Host;

// How long a key's bytes may straggle: an Esc not followed by the rest of a
// sequence within this time is the Esc key.
inline constexpr int kEscTimeoutMs = 100;

struct CursorPosition {
  unsigned row = 0;  // from 1
  unsigned column = 0;
};

class KeyReader {
 public:
  explicit KeyReader(Host& host);

  // Waits for the next key or event: never a timeout or a cursor report.
  InputEvent next();
  // Whether a key or an event is already waiting (typed ahead). Bytes that
  // make no key are dropped on the way, and the start of a sequence whose
  // rest has not come yet is not a key waiting: neither keeps the keys
  // before it from being shown.
  bool pending();

  // Asks the terminal where its cursor stands and waits for the answer as
  // long as this terminal's round trips call for (answer_wait.h); keys and
  // events that come meanwhile wait for next(). Nothing when standard input
  // is not a terminal, when it ended or when no answer came in time; an
  // answer that comes later is dropped, its round trip still measured. A
  // terminal that has left a request unanswered is not asked again (nothing
  // at once) until that answer comes, unless evenIfSilent.
  std::optional<CursorPosition> cursorPosition(bool evenIfSilent = false);
  const AnswerWait& answerWait() const { return answerWait_; }

 private:
  InputEvent take(int milliseconds);
  InputEvent fromTerminal(int milliseconds);
  bool settle();
  // The oldest open request's answer has come.
  void answerCame();
  // Sends a request; when it went.
  AnswerWait::Clock::time_point ask();

  Host& host_;
  bool terminal_;
  bool dumb_;
  std::string bytes_;              // read, not yet decoded
  std::deque<InputEvent> events_;  // events that cut a sequence short, reported after it
  std::deque<InputEvent> held_;    // what came while an answer was awaited
  unsigned reportsOwed_ = 0;       // requests not answered yet
  AnswerWait answerWait_;
};

}  // namespace veskar
