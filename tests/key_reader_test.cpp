// SPDX-License-Identifier: MIT
#include "editor/key_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "twins/memory_host.h"

namespace veskar {
namespace {

using A = EditAction;
using Kind = InputEvent::Kind;
using test::MemoryHost;

constexpr std::string_view kPause = "<pause>";
constexpr std::string_view kBreak = "<break>";

InputEvent key(EditAction action, char ch = 0) { return InputEvent::keyPress(action, ch); }

// Bytes, pauses and breaks in the order they come.
void queueScript(MemoryHost& host, const std::vector<std::string_view>& script) {
  for (const std::string_view part : script) {
    if (part == kPause) {
      host.queuePause();
    } else if (part == kBreak) {
      host.queueBreak();
    } else {
      host.queue(part);
    }
  }
}

// Every key and event up to the end of the input.
std::vector<InputEvent> keysUntilTheEnd(KeyReader& keys) {
  std::vector<InputEvent> seen;
  for (InputEvent in = keys.next(); in.kind != Kind::endOfInput; in = keys.next()) seen.push_back(in);
  return seen;
}

int requestsSent(const MemoryHost& host) {
  int n = 0;
  for (const std::string& write : host.echoWrites) n += write.find("\x1b[6n") != std::string::npos ? 1 : 0;
  return n;
}

// At a terminal the bytes of one key press are one key, told from a lone Esc
// by the pause after it; redirected input is a key per byte.
TEST(KeyReader, JoinsTheBytesOfAKeyAtATerminalOnly) {
  struct Row {
    const char* name;
    bool terminal;
    std::vector<std::string_view> script;
    std::vector<InputEvent> keys;
  };
  const Row rows[] = {
      {"a sequence is its key", true, {"\x1b[D"}, {key(A::left)}},
      {"redirected, a sequence is its bytes",
       false,
       {"\x1b[D"},
       {key(A::clearLine, '\x1b'), key(A::typeChar, '['), key(A::typeChar, 'D')}},
      {"Esc then a pause is Esc",
       true,
       {"\x1b", kPause, "x"},
       {key(A::clearLine, '\x1b'), key(A::typeChar, 'x')}},
      {"Esc then a key at once is Alt with the key", true, {"\x1bx"}, {key(A::bell, 'x')}},
      {"a UTF-8 character is one console character", true, {"\xc3\xa9"}, {key(A::typeChar, '\x82')}},
      {"redirected, UTF-8 is its bytes",
       false,
       {"\xc3\xa9"},
       {key(A::typeChar, '\xc3'), key(A::typeChar, '\xa9')}},
      {"a break cuts a sequence short and comes after its bytes",
       true,
       {"\x1b[", kBreak, "D"},
       {key(A::none, '['), InputEvent::of(Kind::ctrlBreak), key(A::typeChar, 'D')}},
      {"a redirected break is an event among the bytes",
       false,
       {"1", kBreak, "2"},
       {key(A::typeChar, '1'), InputEvent::of(Kind::ctrlBreak), key(A::typeChar, '2')}},
      {"a cursor report nobody asked for, on row 1, is Shift-F3", true, {"\x1b[1;2R"}, {key(A::bell)}},
      {"elsewhere it is no key", true, {"\x1b[5;2R"}, {key(A::none)}},
  };
  for (const Row& r : rows) {
    MemoryHost host({}, r.terminal, true);
    queueScript(host, r.script);
    KeyReader keys(host);
    EXPECT_EQ(keysUntilTheEnd(keys), r.keys) << r.name;
  }
}

// pending() says whether a key can be taken at once: the start of a sequence
// whose rest has not come, or bytes that make no key, are none.
TEST(KeyReader, PendingIsAWholeKeyWaiting) {
  struct Row {
    const char* name;
    bool terminal;
    std::string waiting;
    bool pending;
  };
  const Row rows[] = {
      {"a key", true, "a", true},
      {"the start of a sequence", true, "\x1b[", false},
      {"a character without a console code", true, "\xe2\x82\xac", false},
      {"a focus report", true, "\x1b[I", false},
      {"bytes that make no key before a key", true,
       "\x1b[I\xe2\x82\xac"
       "a",
       true},
      {"redirected, any byte", false, "\x1b[", true},
      {"nothing", true, "", false},
  };
  for (const Row& r : rows) {
    MemoryHost host(r.waiting, r.terminal, true);
    KeyReader keys(host);
    EXPECT_EQ(keys.pending(), r.pending) << r.name;
  }
}

// The bytes that make no key are dropped on the way: the key after them is
// the next.
TEST(KeyReader, PendingDropsWhatMakesNoKey) {
  MemoryHost host(
      "\x1b[I\xe2\x82\xac"
      "a",
      true, true);
  KeyReader keys(host);
  ASSERT_TRUE(keys.pending());
  EXPECT_EQ(keys.next(), key(A::typeChar, 'a'));
}

TEST(KeyReader, CursorPositionIsTheTerminalsAnswer) {
  struct Row {
    const char* name;
    bool terminal;
    bool dumb;
    std::string answer;  // what comes back: keys typed meanwhile and the report
    std::optional<unsigned> row, column;
    std::vector<InputEvent> keysAfter;  // held for next()
    int requests;
  };
  const Row rows[] = {
      {"answered", true, false, "\x1b[3;17R", 3, 17, {}, 1},
      {"keys typed before the answer wait for next()",
       true,
       false,
       "ab\x1b[3;17R",
       3,
       17,
       {key(A::typeChar, 'a'), key(A::typeChar, 'b')},
       1},
      {"no answer in time", true, false, "", std::nullopt, std::nullopt, {}, 1},
      {"redirected input is not asked", false, false, "\x1b[3;17R", std::nullopt, std::nullopt, {}, 0},
      {"a dumb terminal is not asked", true, true, "\x1b[3;17R", std::nullopt, std::nullopt, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MemoryHost host({}, r.terminal, true);
    host.style.dumb = r.dumb;
    host.cursorAnswers = {r.answer};
    KeyReader keys(host);
    const std::optional<CursorPosition> at = keys.cursorPosition();
    ASSERT_EQ(at.has_value(), r.row.has_value());
    if (at) {
      EXPECT_EQ(at->row, *r.row);
      EXPECT_EQ(at->column, *r.column);
    }
    EXPECT_EQ(requestsSent(host), r.requests);
    EXPECT_EQ(keysUntilTheEnd(keys), r.keysAfter);
  }
}

// A terminal that left a request unanswered is asked again only when the
// caller insists, or once the late answer has come; the late answer is no key.
TEST(KeyReader, UnansweredTerminalIsNotAskedAgainUntilItAnswers) {
  MemoryHost host({}, true, true);
  host.cursorAnswers = {"", "\x1b[4;2R"};
  KeyReader keys(host);
  EXPECT_FALSE(keys.cursorPosition());
  EXPECT_FALSE(keys.cursorPosition());
  EXPECT_EQ(requestsSent(host), 1);
  const std::optional<CursorPosition> insisted = keys.cursorPosition(true);
  ASSERT_TRUE(insisted);
  EXPECT_EQ(insisted->row, 4u);
  EXPECT_EQ(requestsSent(host), 2);

  // The first request's answer comes late, among keys.
  MemoryHost late({}, true, true);
  late.cursorAnswers = {""};
  KeyReader lateKeys(late);
  EXPECT_FALSE(lateKeys.cursorPosition());
  late.queue("x\x1b[1;2Ry");
  EXPECT_EQ(keysUntilTheEnd(lateKeys), (std::vector{key(A::typeChar, 'x'), key(A::typeChar, 'y')}));
  late.cursorAnswers = {"\x1b[9;9R"};
  const std::optional<CursorPosition> again = lateKeys.cursorPosition();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->row, 9u);
}

// The answers to a batch of questions, up to the primary device attributes;
// keys typed among them wait for next().
TEST(KeyReader, AnswersToQuestionsEndAtThePrimaryAttributes) {
  MemoryHost host({}, true, true);
  host.terminalAnswers = {"\x1b[>41;354;0cq\x1b[?64;1c"};
  KeyReader keys(host);
  const std::vector<Key> answers = keys.answersTo("\x1b[>c\x1b[c");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].name, KeyName::deviceAttributes);
  EXPECT_EQ(answers[0].code, '>');
  EXPECT_EQ(answers[1].code, '?');
  EXPECT_EQ(keysUntilTheEnd(keys), std::vector{key(A::typeChar, 'q')});

  MemoryHost redirected({}, false, true);
  redirected.terminalAnswers = {"\x1b[?64;1c"};
  KeyReader none(redirected);
  EXPECT_TRUE(none.answersTo("\x1b[c").empty());
  EXPECT_TRUE(redirected.echoWrites.empty());
}

}  // namespace
}  // namespace veskar
