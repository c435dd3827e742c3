// SPDX-License-Identifier: MIT
// The keys of standard input, as the line editor takes them: on a terminal
// the host's bytes go through the key decoder, with the pause that tells a
// lone Esc from the start of a sequence; redirected input is read byte by
// byte, each byte a key of its own. The terminal's cursor position is asked
// for here too, since its answer comes in among the keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/answer_wait.h"
#include "editor/editor.h"
#include "editor/key_decoder.h"
#include "host/host_event.h"

namespace veskar {

class Host;

// A key as the line editor takes it (its action and the character it types),
// or an event of the host passed on.
struct InputEvent {
  enum class Kind : std::uint8_t {
    key,             // a key: its action and the character it types
    ctrlBreak,       // a break signal (SIGINT): Ctrl-Break, which has no key code
    endOfInput,      // standard input has ended
    resized,         // the terminal's size changed
    continued,       // the program was stopped and continued: the screen may differ
    timeout,         // nothing came within the time waited for
    cursorReport,    // the terminal's answer to a cursor position request: row, column
    terminalAnswer,  // another answer of the terminal about itself (the key reader keeps it)
  };
  Kind kind = Kind::key;
  EditAction action = EditAction::none;
  char ch = 0;       // a key's character: the byte, or the console code
  unsigned row = 0;  // a cursor report's row and column, from 1
  unsigned column = 0;

  static constexpr InputEvent keyPress(EditAction action, char ch) { return {Kind::key, action, ch}; }
  static constexpr InputEvent of(Kind kind) { return {kind, EditAction::none, 0}; }
  static constexpr InputEvent cursorAt(unsigned row, unsigned column) {
    return {Kind::cursorReport, EditAction::none, 0, row, column};
  }

  bool operator==(const InputEvent&) const = default;
};

struct CursorPosition {
  unsigned row = 0;  // from 1
  unsigned column = 0;
};

class KeyReader {
 public:
  // shortestAnswerWait: the floor of the wait for the terminal's answers.
  explicit KeyReader(Host& host,
                     std::chrono::milliseconds shortestAnswerWait = AnswerWait::kShortestAnswerWait);

  // Waits for the next key or event: never a timeout or a cursor report.
  InputEvent next();
  // Whether a key or an event is already waiting (typed ahead). Bytes that
  // make no key are dropped on the way, and the start of a sequence whose
  // rest has not come yet is not a key waiting: neither keeps the keys
  // before it from being shown.
  bool pending();

  // Drops the keys typed so far: those the host holds (at the console) and
  // those read here and not yet taken.
  void discardPending();
  // The closing prompt's key: waits for one whole key (also the rest of its
  // sequence, which must not reach the shell after the run), a break or the
  // end of input. A resize or a continue is no key.
  void waitForAnyKey();

  // Asks the terminal where its cursor stands and waits for the answer as
  // long as this terminal's round trips call for (answer_wait.h); keys and
  // events that come meanwhile wait for next(). Nothing when standard input
  // is not a terminal, when it ended or when no answer came in time; an
  // answer that comes later is dropped, its round trip still measured. A
  // terminal that has left a request unanswered is not asked again (nothing
  // at once) until that answer comes, unless evenIfSilent.
  std::optional<CursorPosition> cursorPosition(bool evenIfSilent = false);

  // Sends questions about the terminal, the last of them a primary
  // device-attributes request, and collects the answers (cursor reports
  // aside) until that one's answer has come, waiting at most the time a
  // cursor report may take. Keys and events that come meanwhile wait for
  // next(); answers that come later are dropped there (their round trip
  // measured). Nothing is sent where standard input is not a terminal.
  std::vector<Key> answersTo(std::string_view questions);
  // From now on an LF typed at the terminal is Enter (a terminal whose
  // keypad Enter sends it, which no key tells apart from Ctrl-J).
  void takeLineFeedAsEnter() { lineFeedIsEnter_ = terminal_; }
  const AnswerWait& answerWait() const { return answerWait_; }

 private:
  InputEvent take(int milliseconds);
  InputEvent enterFromLineFeed(const InputEvent& in) const;
  InputEvent fromTerminal(int milliseconds);
  bool settle();
  // A key just decoded: when it answers an open question, its round trip.
  void noteAnswer(const Key& key);
  // The time left until the wait for a question asked at that time is over.
  int millisecondsLeft(AnswerWait::Clock::time_point asked) const;
  // Sends questions and takes what comes until answered says an answer has
  // ended the wait, the wait for topic runs out or the input ends. The
  // terminal's answers and cursor reports go to answered; keys and other
  // events are held for next().
  void ask(std::string_view questions, AnswerTopic topic,
           const std::function<bool(const InputEvent&)>& answered);

  Host& host_;
  bool terminal_;
  bool dumb_;
  bool lineFeedIsEnter_ = false;
  std::string bytes_;              // read, not yet decoded
  std::deque<InputEvent> events_;  // events that cut a sequence short, reported after it
  std::deque<InputEvent> held_;    // what came while an answer was awaited
  unsigned reportsOwed_ = 0;       // requests not answered yet
  Key answer_;                     // the last terminalAnswer taken
  AnswerWait answerWait_;
};

}  // namespace veskar
