// SPDX-License-Identifier: MIT
#include "editor/key_reader.h"

#include <chrono>

#include "editor/key_decoder.h"
#include "host/host.h"

namespace veskar {
namespace {

constexpr std::string_view kAskCursorPosition = "\x1b[6n";

InputEvent eventOf(const Key& key) {
  if (key.name == KeyName::cursorReport) return InputEvent::cursorAt(key.row, key.column);
  return InputEvent::keyPress(actionForKey(key), static_cast<char>(key.code));
}

}  // namespace

KeyReader::KeyReader(Host& host)
    : host_(host), terminal_(host.inputIsConsole()), dumb_(host.displayStyle().dumb) {}

InputEvent KeyReader::next() {
  for (;;) {
    if (!held_.empty()) {
      const InputEvent in = held_.front();
      held_.pop_front();
      return in;
    }
    const InputEvent in = take(-1);
    if (in.kind == InputEvent::Kind::timeout) continue;
    if (in.kind != InputEvent::Kind::cursorReport) return in;
    if (reportsOwed_ > 0) {
      answerCame();
      continue;
    }
    // Not asked for: the key that reads the same (F3 with modifiers), if any.
    return InputEvent::keyPress(actionForKey(Key{KeyName::cursorReport, 0, 0, in.row, in.column}), 0);
  }
}

// The next key, cursor report or event; waits at most the given time (-1:
// without limit) for input to start: timeout when none came.
InputEvent KeyReader::take(int milliseconds) {
  if (!terminal_) return milliseconds < 0 ? host_.readIn() : host_.readInWithin(milliseconds);
  return fromTerminal(milliseconds);
}

InputEvent KeyReader::fromTerminal(int milliseconds) {
  for (;;) {
    if (!bytes_.empty()) {
      Decoded d = decodeKey(bytes_, false, host_.displayStyle().utf8);
      if (d.status == DecodeStatus::needMore) {
        const InputEvent more = host_.readInWithin(kEscTimeoutMs);
        if (more.kind == InputEvent::Kind::key) {
          bytes_ += more.ch;
          continue;
        }
        if (more.kind != InputEvent::Kind::timeout) events_.push_back(more);
        d = decodeKey(bytes_, true, host_.displayStyle().utf8);
      }
      bytes_.erase(0, d.length);
      if (d.status == DecodeStatus::key) return eventOf(d.key);
      continue;
    }
    if (!events_.empty()) {
      const InputEvent event = events_.front();
      events_.pop_front();
      return event;
    }
    const InputEvent in = milliseconds < 0 ? host_.readIn() : host_.readInWithin(milliseconds);
    if (in.kind != InputEvent::Kind::key) return in;
    bytes_ += in.ch;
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
      const bool lateAnswer =
          d.status == DecodeStatus::key && d.key.name == KeyName::cursorReport && reportsOwed_ > 0;
      if (lateAnswer) answerCame();
      if (d.status == DecodeStatus::key && !lateAnswer) return true;
      if (d.status != DecodeStatus::needMore) {
        bytes_.erase(0, d.length);
        continue;
      }
    } else if (!events_.empty()) {
      return true;
    }
    if (!host_.inputPending()) return false;
    const InputEvent in = host_.readIn();
    if (in.kind == InputEvent::Kind::key) {
      bytes_ += in.ch;
    } else {
      events_.push_back(in);
      if (bytes_.empty()) return true;
    }
  }
}

void KeyReader::answerCame() {
  --reportsOwed_;
  answerWait_.answered(AnswerWait::Clock::now());
}

AnswerWait::Clock::time_point KeyReader::ask() {
  host_.writeEcho(kAskCursorPosition);
  host_.flushOut();
  ++reportsOwed_;
  const auto now = AnswerWait::Clock::now();
  answerWait_.asked(now);
  return now;
}

std::optional<CursorPosition> KeyReader::cursorPosition(bool evenIfSilent) {
  // A dumb terminal gets no escape sequence, a question neither.
  if (!terminal_ || dumb_ || (reportsOwed_ > 0 && !evenIfSilent)) return std::nullopt;
  using Clock = AnswerWait::Clock;
  const auto deadline = ask() + answerWait_.wait();
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    const InputEvent in = take(static_cast<int>(left));
    switch (in.kind) {
      case InputEvent::Kind::cursorReport:
        answerCame();  // in time: its round trip counts all the same
        return CursorPosition{in.row, in.column};
      case InputEvent::Kind::timeout:
        return std::nullopt;
      case InputEvent::Kind::endOfInput:
        held_.push_back(in);
        return std::nullopt;
      default:
        held_.push_back(in);
        break;
    }
  }
}

}  // namespace veskar
