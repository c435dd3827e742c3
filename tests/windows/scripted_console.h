// SPDX-License-Identifier: MIT
// An in-memory Windows console for the Windows host's tests: scripted input
// events, the text written to the screen (as UTF-8), a screen size and
// cursor, and the run's hold counted.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "win32/console_api.h"

namespace veskar::test {

class ScriptedConsole final : public ConsoleApi {
 public:
  ConsoleEvent read(int milliseconds) override {
    ++reads;
    if (!held) ++readsWhileNotHeld;
    if (events.empty()) {
      // A console never ends: a test that reads past its script is over.
      if (milliseconds < 0) return {ConsoleEvent::Kind::ended, {}};
      return {};
    }
    const ConsoleEvent next = events.front();
    events.pop_front();
    if (next.kind == ConsoleEvent::Kind::resized) {
      screenState.columns = resizes.front();
      resizes.pop_front();
    }
    return next;
  }
  void discardInput() override {
    ++discards;
    events.clear();
  }
  bool write(std::u16string_view text) override {
    for (const char16_t c : text) appendUtf8(c);
    return writable;
  }
  ConsoleScreen screen() override { return screenState; }
  void setCursorShape(CursorShape s) override {
    shape = s;
    shapes += s == CursorShape::block ? 'B' : s == CursorShape::underline ? '_' : 'u';
  }
  bool takesSequences() const override { return sequences; }
  void takeForRun(bool keyboard) override {
    ++takes;
    keyboardTaken = keyboard;
    held = true;
  }
  void giveBack() override {
    if (held) ++givenBack;
    held = false;
  }

  // One key pressed and let go.
  void press(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t controls = 0) {
    events.push_back({ConsoleEvent::Kind::key, {true, virtualKey, character, controls, 1}});
    events.push_back({ConsoleEvent::Kind::key, {false, virtualKey, character, controls, 1}});
  }
  // Characters typed, each its own key.
  void type(std::u16string_view text) {
    for (const char16_t c : text) {
      const bool letter = (c >= u'a' && c <= u'z');
      press(letter ? static_cast<std::uint16_t>(c - u'a' + 'A') : static_cast<std::uint16_t>(c), c);
    }
  }
  void enter() { press(0x0D, u'\r'); }
  void pushBreak() { events.push_back({ConsoleEvent::Kind::breakKey, {}}); }
  void pushResize(unsigned columns) {
    events.push_back({ConsoleEvent::Kind::resized, {}});
    resizes.push_back(columns);
  }

  std::deque<ConsoleEvent> events;
  std::deque<unsigned> resizes;
  std::string screenText;  // everything written, as UTF-8
  ConsoleScreen screenState{80, 25, 0, 0};
  CursorShape shape = CursorShape::user;
  std::string shapes;  // each shape set: B block, _ underline, u the user's
  bool sequences = true;
  bool writable = true;
  bool held = false;
  bool keyboardTaken = false;  // at the last take
  int takes = 0;
  int givenBack = 0;
  int reads = 0;
  int readsWhileNotHeld = 0;
  int discards = 0;

 private:
  void appendUtf8(char16_t c) {
    // The tests write no surrogate pairs; each unit is a character.
    if (c < 0x80) {
      screenText += static_cast<char>(c);
    } else if (c < 0x800) {
      screenText += static_cast<char>(0xC0 | (c >> 6));
      screenText += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      screenText += static_cast<char>(0xE0 | (c >> 12));
      screenText += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      screenText += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
};

}  // namespace veskar::test
