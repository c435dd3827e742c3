// SPDX-License-Identifier: MIT
#include "editor/key_reader.h"

#include <chrono>

#include "editor/key_bindings.h"
#include "host/host.h"

namespace veskar {
namespace {

constexpr std::string_view kAskCursorPosition = "\x1b[6n";

InputEvent eventOf(const Key& key) {
  if (key.name == KeyName::cursorReport) return InputEvent::cursorAt(key.row, key.column);
  if (isTerminalAnswer(key)) return InputEvent::of(InputEvent::Kind::terminalAnswer);
  return InputEvent::keyPress(actionForKey(key), static_cast<char>(key.code));
}

// A byte read on its own: the key of its code, with the byte as character.
InputEvent keyOfByte(char byte) {
  return InputEvent::keyPress(actionForByte(static_cast<unsigned char>(byte)), byte);
}

// An event of the host as the editor takes it: a byte is the key of its code,
// every other event keeps its kind (the kinds are numbered alike).
InputEvent passedOn(HostEvent event) {
  using Host = HostEvent::Kind;
  using Input = InputEvent::Kind;
  static_assert(static_cast<int>(Host::ctrlBreak) == static_cast<int>(Input::ctrlBreak) &&
                static_cast<int>(Host::endOfInput) == static_cast<int>(Input::endOfInput) &&
                static_cast<int>(Host::resized) == static_cast<int>(Input::resized) &&
                static_cast<int>(Host::continued) == static_cast<int>(Input::continued) &&
                static_cast<int>(Host::timeout) == static_cast<int>(Input::timeout));
  if (event.kind == Host::byte) return keyOfByte(event.byte);
  return InputEvent::of(static_cast<Input>(event.kind));
}

}  // namespace

KeyReader::KeyReader(Host& host, std::chrono::milliseconds shortestAnswerWait)
    : host_(host),
      terminal_(host.inputIsConsole()),
      dumb_(host.displayStyle().dumb),
      answerWait_(shortestAnswerWait) {}

InputEvent KeyReader::next() {
  for (;;) {
    if (!held_.empty()) {
      const InputEvent in = held_.front();
      held_.pop_front();
      return enterFromLineFeed(in);
    }
    const InputEvent in = take(-1);
    // An answer that came too late for its question.
    if (in.kind == InputEvent::Kind::timeout || in.kind == InputEvent::Kind::terminalAnswer) continue;
    if (in.kind != InputEvent::Kind::cursorReport) return enterFromLineFeed(in);
    if (reportsOwed_ > 0) {
      --reportsOwed_;  // a late answer
      continue;
    }
    // Not asked for: the key that reads the same (F3 with modifiers), if any.
    return InputEvent::keyPress(actionForKey(Key{KeyName::cursorReport, 0, 0, in.row, in.column}), 0);
  }
}

// Keys held from before the terminal was known are taken the same way.
InputEvent KeyReader::enterFromLineFeed(const InputEvent& in) const {
  const bool lineFeed =
      in.kind == InputEvent::Kind::key && in.action == EditAction::lineFeed && in.ch == '\n';
  return lineFeedIsEnter_ && lineFeed ? InputEvent::keyPress(EditAction::accept, '\r') : in;
}

// The next key, cursor report or event; waits at most the given time (-1:
// without limit) for input to start: timeout when none came.
InputEvent KeyReader::take(int milliseconds) {
  if (!terminal_) return passedOn(milliseconds < 0 ? host_.readIn() : host_.readInWithin(milliseconds));
  return fromTerminal(milliseconds);
}

InputEvent KeyReader::fromTerminal(int milliseconds) {
  for (;;) {
    if (!bytes_.empty()) {
      Decoded d = decodeKey(bytes_, false, host_.displayStyle().utf8);
      if (d.status == DecodeStatus::needMore) {
        const HostEvent more = host_.readInWithin(kEscTimeoutMs);
        if (more.kind == HostEvent::Kind::byte) {
          bytes_ += more.byte;
          continue;
        }
        if (more.kind != HostEvent::Kind::timeout) events_.push_back(passedOn(more));
        d = decodeKey(bytes_, true, host_.displayStyle().utf8);
      }
      bytes_.erase(0, d.length);
      if (d.status != DecodeStatus::key) continue;
      answer_ = d.key;
      noteAnswer(d.key);
      return eventOf(d.key);
    }
    if (!events_.empty()) {
      const InputEvent event = events_.front();
      events_.pop_front();
      return event;
    }
    const HostEvent in = milliseconds < 0 ? host_.readIn() : host_.readInWithin(milliseconds);
    if (in.kind != HostEvent::Kind::byte) return passedOn(in);
    bytes_ += in.byte;
  }
}

void KeyReader::discardPending() {
  host_.discardPendingInput();
  // Only a terminal's keys are ever held here; redirected input is never
  // dropped.
  if (!terminal_) return;
  bytes_.clear();
  events_.clear();
  held_.clear();
}

void KeyReader::waitForAnyKey() {
  for (;;) {
    const InputEvent in = next();
    if (in.kind != InputEvent::Kind::resized && in.kind != InputEvent::Kind::continued) return;
  }
}

bool KeyReader::pending() { return !held_.empty() || (terminal_ ? settle() : host_.inputPending()); }

// Reads what is waiting without blocking, until a whole key or an event
// stands at the front: bytes that make no key are dropped, a sequence still
// incomplete when nothing more is waiting is left for next().
bool KeyReader::settle() {
  for (;;) {
    if (!bytes_.empty()) {
      const Decoded d = decodeKey(bytes_, false, host_.displayStyle().utf8);
      const bool lateReport =
          d.status == DecodeStatus::key && d.key.name == KeyName::cursorReport && reportsOwed_ > 0;
      if (lateReport) --reportsOwed_;
      const bool lateAnswer = lateReport || (d.status == DecodeStatus::key && isTerminalAnswer(d.key) &&
                                             d.key.name != KeyName::cursorReport);
      if (d.status == DecodeStatus::key && !lateAnswer) return true;
      if (lateAnswer) noteAnswer(d.key);
      if (d.status != DecodeStatus::needMore) {
        bytes_.erase(0, d.length);
        continue;
      }
    } else if (!events_.empty()) {
      return true;
    }
    if (!host_.inputPending()) return false;
    const HostEvent in = host_.readIn();
    if (in.kind == HostEvent::Kind::byte) {
      bytes_ += in.byte;
    } else {
      events_.push_back(passedOn(in));
      if (bytes_.empty()) return true;
    }
  }
}

void KeyReader::noteAnswer(const Key& key) {
  const auto now = AnswerWait::Clock::now();
  if (key.name == KeyName::cursorReport) answerWait_.answered(AnswerTopic::cursorPosition, now);
  // The primary device attributes: the last answer of a batch of questions.
  if (key.name == KeyName::deviceAttributes && key.code == '?') {
    answerWait_.answered(AnswerTopic::deviceAttributes, now);
  }
}

// The wait follows the round trips measured meanwhile: an earlier question's
// late answer that comes during it lengthens it.
int KeyReader::millisecondsLeft(AnswerWait::Clock::time_point asked) const {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(asked + answerWait_.wait() - AnswerWait::Clock::now());
  return static_cast<int>(left.count());
}

void KeyReader::ask(std::string_view questions, AnswerTopic topic,
                    const std::function<bool(const InputEvent&)>& answered) {
  host_.writeEcho(questions);
  host_.flushOut();
  const auto asked = AnswerWait::Clock::now();
  answerWait_.asked(topic, asked);
  for (;;) {
    const int left = millisecondsLeft(asked);
    if (left <= 0) return;
    const InputEvent in = take(left);
    switch (in.kind) {
      case InputEvent::Kind::cursorReport:
      case InputEvent::Kind::terminalAnswer:
        if (answered(in)) return;
        break;
      case InputEvent::Kind::timeout:
        return;
      case InputEvent::Kind::endOfInput:
        held_.push_back(in);
        return;
      default:
        held_.push_back(in);
        break;
    }
  }
}

std::optional<CursorPosition> KeyReader::cursorPosition(bool evenIfSilent) {
  // A dumb terminal gets no escape sequence, a question neither.
  if (!terminal_ || dumb_ || (reportsOwed_ > 0 && !evenIfSilent)) return std::nullopt;
  ++reportsOwed_;
  std::optional<CursorPosition> position;
  ask(kAskCursorPosition, AnswerTopic::cursorPosition, [&](const InputEvent& in) {
    if (in.kind != InputEvent::Kind::cursorReport) return false;
    --reportsOwed_;
    position = CursorPosition{in.row, in.column};
    return true;
  });
  return position;
}

std::vector<Key> KeyReader::answersTo(std::string_view questions) {
  std::vector<Key> answers;
  if (!terminal_ || dumb_) return answers;
  ask(questions, AnswerTopic::deviceAttributes, [&](const InputEvent& in) {
    if (in.kind == InputEvent::Kind::cursorReport) {
      if (reportsOwed_ > 0) --reportsOwed_;
      return false;
    }
    answers.push_back(answer_);
    return answer_.name == KeyName::deviceAttributes && answer_.code == '?';
  });
  return answers;
}

}  // namespace veskar
