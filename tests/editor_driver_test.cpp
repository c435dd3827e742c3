// SPDX-License-Identifier: MIT
#include "console/editor_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/raised_error.h"
#include "support/vterm_screen.h"
#include "twins/memory_host.h"
#include "twins/unused_printer.h"

namespace veskar {
namespace {

// The entry's place, where the end of redirected input is reported.
constexpr ErrorSite kSite{0x01A6};

using test::MemoryHost;
using test::VtermScreen;

std::string readFrom(MemoryHost& host) {
  Console console(host, test::unusedPrinter());
  return readLine(console, kSite);
}

// A terminal at both ends, after the coefficient prompt.
struct AtPrompt {
  explicit AtPrompt(std::string_view keys, bool outputIsConsole = true)
      : host(keys, true, outputIsConsole), console(host, test::unusedPrinter()) {
    console.screen.writeText("ENTER A,B,C ? ");
  }
  std::string read() { return readLine(console, kSite); }
  // What the terminal shows: standard output, or the echo when it is redirected.
  VtermScreen screen() { return VtermScreen(5, 80, host.outputIsConsole() ? host.out : host.echo); }
  MemoryHost host;
  Console console;
};

// Redirected input is read byte by byte, each byte the key of its code; the
// accepted text is written once, whole, after the prompt (both streams
// redirected: bells and the editing go nowhere).
TEST(RedirectedKeys, BytesActAsTheKeysOfTheirCodes) {
  const struct {
    std::string_view name;
    std::string input;
    std::string text;
    std::size_t unread = 0;  // bytes left for the next line
  } cases[] = {
      // Backspace, Ctrl-K (Home), Ctrl-R (Insert); the LF after CR waits for
      // the next line, where it is ignored.
      {"bytes act as keys and CR accepts",
       "12\b3\x0b\x12"
       "9\r\nrest",
       "913", 5},
      {"a line feed is ignored", "1\n2\n\r", "12"},
      {"each character past 255 is refused alone", std::string(300, 'a') + "\b\bbc\r",
       std::string(253, 'a') + "bc"},
      // ESC clears, '[' and 'D' are characters: no key decoding on a file.
      {"an escape sequence's bytes are single keys", "ab\x1b[D\x7f\r", "[D\x7f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host(c.input);
    EXPECT_EQ(readFrom(host), c.text);
    EXPECT_EQ(host.out, c.text);
    EXPECT_EQ(host.unread(), c.unread);
  }
}

TEST(RedirectedKeys, EndOfInputIsInputPastEndAtTheEntrysSite) {
  MemoryHost host("12");
  try {
    readFrom(host);
    FAIL() << "readLine returned at the end of input";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, ErrorNumber::inputPastEnd);
    EXPECT_EQ(e.site, kSite);
  }
  EXPECT_EQ(host.out, "");
}

TEST(RedirectedKeys, CtrlCAndSignalledBreakEndTheRead) {
  MemoryHost ctrlC(
      "12\x03"
      "3\r");
  EXPECT_THROW(readFrom(ctrlC), BreakAtPrompt);
  MemoryHost signalled("12");
  signalled.queueBreak();
  EXPECT_THROW(readFrom(signalled), BreakAtPrompt);
}

TEST(ConsoleOutput, RedirectedInputIsShownAsTypedAndNotWrittenAgain) {
  MemoryHost host("ab\bc\x07\r", false, true);
  Console console(host, test::unusedPrinter());
  console.screen.writeText("? ");
  EXPECT_EQ(readLine(console, kSite), "ac");
  VtermScreen screen(3, 80);
  screen.feed(host.out);
  EXPECT_EQ(screen.row(0), "? ac");
  EXPECT_EQ(screen.cursorCol(), 4);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_FALSE(screen.cursorVisible);
}

TEST(TerminalKeys, SequencesActAsTheirKeys) {
  // Home, Ctrl-Right, Insert, "99", Backspace (DEL), Enter.
  AtPrompt p(
      "1,2,3\x1b[H\x1b[1;5C\x1b[2~"
      "99\x7f\r");
  EXPECT_EQ(p.read(), "1,92,3");
  VtermScreen s = p.screen();
  EXPECT_EQ(s.row(0), "ENTER A,B,C ? 1,92,3");
  // Enter leaves the cursor where it stood: after "1,9".
  EXPECT_EQ(s.cursorCol(), 17);
  EXPECT_FALSE(s.cursorVisible);
  // The text is not written a second time to standard output.
  EXPECT_EQ(p.host.out.find("1,92,3"), p.host.out.rfind("1,92,3"));
}

TEST(TerminalKeys, LoneEscNeedsAPauseAfterIt) {
  AtPrompt esc("abc\x1b");
  esc.host.queuePause();
  esc.host.queue("d\r");
  EXPECT_EQ(esc.read(), "d");

  // Without the pause ESC d is Alt-d: a bell, the text stays.
  AtPrompt alt(
      "abc\x1b"
      "d\r");
  EXPECT_EQ(alt.read(), "abc");
  EXPECT_EQ(alt.screen().bells, 1);
}

TEST(TerminalKeys, Utf8CharacterIsOneConsoleCharacter) {
  AtPrompt utf8("\xc3\xa9\r");
  EXPECT_EQ(utf8.read(), "\x82");
  EXPECT_EQ(utf8.screen().row(0), "ENTER A,B,C ? \xc3\xa9");

  AtPrompt plain("\xc3\xa9\r");
  plain.host.style.utf8 = false;
  EXPECT_EQ(plain.read(), "\xc3\xa9");
}

// The first row of the screen after each write to it, in order, the prompt
// shown first.
std::vector<std::string> rowsSeen(const MemoryHost& host) {
  VtermScreen screen(5, 80, "ENTER A,B,C ? ");
  std::vector<std::string> rows;
  for (const std::string& write : host.echoWrites) {
    screen.feed(write);
    rows.push_back(screen.row(0));
  }
  return rows;
}

// The locale does not say UTF-8: the terminal is asked, by the move of its
// cursor over a two-byte character.
TEST(CharacterSet, TheTerminalTellsWhenTheLocaleDoesNot) {
  const struct {
    std::deque<std::string> answers;
    bool utf8;
    bool probed;  // the character written, then blanked
  } cases[] = {
      {{"\x1b[5;15R", "\x1b[5;16R"}, true, true},   // one column: UTF-8
      {{"\x1b[5;15R", "\x1b[5;17R"}, false, true},  // two: bytes
      {{""}, false, false},                         // no answer: as the locale says
      {{"\x1b[5;80R"}, false, false},               // at the right edge: asked later
  };
  for (const auto& c : cases) {
    AtPrompt p("\xc3\xa9\r");
    p.host.style.utf8 = false;
    p.host.style.utf8Unsure = true;
    p.host.cursorAnswers = c.answers;
    const std::string text = p.read();
    EXPECT_EQ(text, c.utf8 ? "\x82" : "\xc3\xa9") << c.answers.front();
    EXPECT_EQ(p.host.style.utf8, c.utf8);
    const std::string blanked = c.utf8 ? "\x1b[1D \x1b[1D" : "\x1b[2D  \x1b[2D";
    EXPECT_EQ(p.host.out.find(blanked) != std::string::npos, c.probed) << p.host.out;
  }
}

TEST(TypedAhead, WaitingKeysGoInWithOneRedraw) {
  AtPrompt p("12345\r");
  EXPECT_EQ(p.read(), "12345");
  // The cursor shown at the prompt (rows lose trailing blanks), then all the
  // keys at once.
  const std::vector<std::string> expected{"ENTER A,B,C ?", "ENTER A,B,C ? 12345"};
  EXPECT_EQ(rowsSeen(p.host), expected);
}

TEST(TypedAhead, AtMostSixteenKeysGoTogether) {
  AtPrompt p(std::string(20, 'x') + "\r");
  p.read();
  const std::vector<std::string> expected{"ENTER A,B,C ?", "ENTER A,B,C ? " + std::string(16, 'x'),
                                          "ENTER A,B,C ? " + std::string(20, 'x')};
  EXPECT_EQ(rowsSeen(p.host), expected);
}

TEST(TypedAhead, RedirectedOutputHasThePromptBeforeTheCursorShows) {
  // A program that waits for the cursor on the terminal, then reads the
  // transcript, must find the prompt there.
  AtPrompt p("1\r", false);
  p.read();
  ASSERT_FALSE(p.host.transcriptAtEcho.empty());
  EXPECT_EQ(p.host.transcriptAtEcho.front(), "ENTER A,B,C ? ");
}

TEST(TerminalKeys, ScreenIsWrittenOutBeforeEachKeyIsAwaited) {
  for (const bool outputIsConsole : {true, false}) {
    AtPrompt p("ab\x1b", outputIsConsole);
    p.host.queuePause();
    p.host.queue("\x1b[D\r");
    p.read();
    EXPECT_FALSE(p.host.unflushedAtRead) << "output is the console: " << outputIsConsole;
  }
}

TEST(TypedAhead, BatchIsShownBeforeBytesThatMakeNoKey) {
  // A character without a console code, a paste's end marker, a focus
  // report: nothing to type, and no reason to hold back the keys before.
  for (const std::string tail : {"\xe2\x82\xac", "\x1b[201~", "\x1b[I", "\xff"}) {
    AtPrompt p("12" + tail);
    p.host.queuePause();
    p.host.queue("3\r");
    EXPECT_EQ(p.read(), "123");
    const std::vector<std::string> expected{"ENTER A,B,C ?", "ENTER A,B,C ? 12", "ENTER A,B,C ? 123"};
    EXPECT_EQ(rowsSeen(p.host), expected) << tail;
  }
}

// A lone Ctrl-D (one that comes after a pause, as the owner of a terminal
// whose other end is gone sends it) asks the terminal for its cursor
// position: an answer is swallowed and Ctrl-D typed, no answer in time is the
// end of input for good. Ctrl-D among other keys, or in redirected input, is
// typed without asking.
struct LoneCtrlDCase {
  const char* name;
  bool inputIsConsole;
  bool outputIsConsole;
  std::vector<std::string> bursts;  // with a pause between each and the next
  // The terminal's answers in turn ("": none in time). With output
  // redirected, the first key asks where the line starts.
  std::deque<std::string> cursorAnswers;
  std::optional<std::string> accepted;  // nullopt: Input past end of file
  bool asks;
};

TEST(LoneCtrlD, AsksTheTerminalWhetherItIsStillThere) {
  const std::string kAnswer = "\x1b[3;17R";
  const LoneCtrlDCase cases[] = {
      {"answered: typed, the answer swallowed", true, true, {"1", "\x04", "\r"}, {kAnswer}, "1\x04", true},
      {"unanswered: the end of input", true, true, {"1", "\x04", "2\r"}, {""}, std::nullopt, true},
      {"unanswered, output redirected", true, false, {"1", "\x04", "2\r"}, {"", ""}, std::nullopt, true},
      {"asked again after an earlier request went unanswered",
       true,
       false,
       {"1", "\x04", "\r"},
       {"", kAnswer},
       "1\x04",
       true},
      {"within a burst: typed without asking",
       true,
       true,
       {"1\x04"
        "2\r"},
       {},
       "1\x04"
       "2",
       false},
      {"redirected input never asks", false, true, {"1\x04\r"}, {}, "1\x04", false},
  };
  for (const LoneCtrlDCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host({}, c.inputIsConsole, c.outputIsConsole);
    Console console(host, test::unusedPrinter());
    console.screen.writeText("ENTER A,B,C ? ");
    for (std::size_t i = 0; i < c.bursts.size(); ++i) {
      if (i > 0) host.queuePause();
      host.queue(c.bursts[i]);
    }
    host.cursorAnswers = c.cursorAnswers;
    std::string accepted;
    const std::optional<RunTimeError> error = test::raisedError([&] { accepted = readLine(console, kSite); });
    if (c.accepted) {
      EXPECT_FALSE(error);
      EXPECT_EQ(accepted, *c.accepted);
      EXPECT_EQ(host.inputEnds, 0);
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->number, ErrorNumber::inputPastEnd);
      EXPECT_EQ(host.inputEnds, 1);
    }
    EXPECT_TRUE(host.cursorAnswers.empty()) << "every scripted answer was asked for";
    // The request goes to the terminal, never into redirected output.
    const std::string& terminal = c.outputIsConsole ? host.out : host.echo;
    EXPECT_EQ(terminal.find("\x1b[6n") != std::string::npos, c.asks);
    if (!c.outputIsConsole) {
      EXPECT_EQ(host.out.find("\x1b[6n"), std::string::npos);
    }
  }
}

// The answered case as the terminal shows it: the answer leaves no trace on
// the line, Ctrl-D shows as its console character.
TEST(LoneCtrlD, AnsweredShowsAsItsCharacterAndNoAnswer) {
  AtPrompt p("1");
  p.host.cursorAnswers = {"\x1b[3;17R"};
  p.host.queuePause();
  p.host.queue("\x04");
  p.host.queuePause();
  p.host.queue("\r");
  EXPECT_EQ(p.read(), "1\x04");
  EXPECT_EQ(p.screen().row(0), "ENTER A,B,C ? 1\u2666");
}

TEST(TypedAhead, BatchPast255IsRefusedWholeWithOneBell) {
  AtPrompt p(std::string(250, 'x'));
  p.host.queuePause();
  p.host.queue("0123456789");
  p.host.queuePause();
  p.host.queue("\r");
  EXPECT_EQ(p.read(), std::string(250, 'x'));
  EXPECT_EQ(p.screen().bells, 1);
}

TEST(TypedAhead, BreakComesAfterTheKeysTypedBeforeIt) {
  AtPrompt p(
      "12\x03"
      "34");
  EXPECT_THROW(p.read(), BreakAtPrompt);
  VtermScreen s = p.screen();
  EXPECT_EQ(s.row(0), "ENTER A,B,C ? 12");
  EXPECT_EQ(s.cursorCol(), 16);
  EXPECT_EQ(p.host.unread(), 2u);  // left for the program end to discard
}

TEST(TerminalKeys, BreakMovesTheCursorToTheEndFirst) {
  AtPrompt p("1234\x1b[D\x1b[D");
  p.host.queueBreak();
  EXPECT_THROW(p.read(), BreakAtPrompt);
  EXPECT_EQ(p.screen().cursorCol(), 18);
}

TEST(TerminalKeys, BreakInsideASequenceComesAfterItsBytes) {
  // The break cuts ESC [ short: the bytes before it are one key (Alt-[, no
  // action), then the break ends the read.
  AtPrompt p("12\x1b[");
  p.host.queueBreak();
  p.host.queue("D\r");
  EXPECT_THROW(p.read(), BreakAtPrompt);
  EXPECT_EQ(p.screen().row(0), "ENTER A,B,C ? 12");
}

TEST(TerminalKeys, EndOfInputIsInputPastEndAtTheEntrysSite) {
  AtPrompt p("12");
  const auto error = test::raisedError([&] { p.read(); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::inputPastEnd);
  EXPECT_EQ(error->site, kSite);
}

TEST(TerminalEvents, ResizeWrapsAtTheNewWidth) {
  AtPrompt p(std::string(20, 'a'));
  p.host.queueResize(100);
  p.host.queue(std::string(70, 'b') + "\r");
  EXPECT_EQ(p.read().size(), 90u);
  VtermScreen s(5, 100);
  s.feed(p.host.out);
  EXPECT_EQ(s.row(0), "ENTER A,B,C ? " + std::string(20, 'a') + std::string(66, 'b'));
  EXPECT_EQ(s.row(1), "bbbb");
}

// Resized again while the terminal answered where its cursor stands (a
// window being dragged): the answer may be of either size, so the line is
// drawn again only once the newer size's own answer has come. Here a
// terminal that keeps its rows goes from 80 to 40 columns, answers, then
// goes to 20; the row above the prompt must survive.
TEST(TerminalEvents, ResizedAgainWhileAnsweringWaitsForTheNewerAnswer) {
  AtPrompt p(std::string(30, 'x'));
  p.host.queueResize(40);
  p.host.resizeWhileAnswering = 20;
  p.host.cursorAnswers = {"\x1b[3;40R", "\x1b[3;20R"};
  p.host.queue("\r");
  EXPECT_EQ(p.read(), std::string(30, 'x'));
  const std::string& out = p.host.out;
  const std::size_t asked = out.find("\x1b[6n");
  ASSERT_NE(asked, std::string::npos);
  VtermScreen s(5, 80, "\r\nabove\r\n");
  s.feed(std::string_view(out).substr(0, asked));
  s.resize(5, 40);
  s.resize(5, 20);
  s.feed(std::string_view(out).substr(asked));
  const std::string line = "ENTER A,B,C ? " + std::string(30, 'x');
  EXPECT_EQ(s.row(1), "above") << s.dump();
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(s.row(2 + r), line.substr(static_cast<std::size_t>(r) * 20, 20)) << s.dump();
}

TEST(TerminalEvents, ContinueDrawsPromptAndLineAgain) {
  AtPrompt p("1,2");
  p.host.queueContinue();
  p.host.queue("\r");
  EXPECT_EQ(p.read(), "1,2");
  EXPECT_NE(p.host.out.find("\rENTER A,B,C ? 1,2"), std::string::npos) << p.host.out;
}

TEST(ConsoleInputRedirectedOutput, EchoOnTerminalTextOnOutput) {
  AtPrompt p("ab\x07\r", false);
  EXPECT_EQ(p.read(), "ab");
  EXPECT_EQ(p.host.out, "ENTER A,B,C ? ab");
  // The prompt is not on the terminal: the echo starts at its first column,
  // and Enter moves the terminal to a new row.
  VtermScreen s = p.screen();
  EXPECT_EQ(s.row(0), "ab");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 0);
  EXPECT_EQ(s.bells, 1);
}

TEST(ConsoleInputRedirectedOutput, ATerminalThatDoesNotAnswerIsAskedOnce) {
  AtPrompt p("1\r2\r", false);
  p.host.cursorAnswers = {""};
  EXPECT_EQ(p.read(), "1");
  EXPECT_EQ(p.read(), "2");
  const std::string& echo = p.host.echo;
  EXPECT_NE(echo.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(echo.find("\x1b[6n"), echo.rfind("\x1b[6n")) << echo;
}

// Its reader copies standard output to the terminal: the line starts where
// the terminal's cursor stands after the prompt, and makes way for the copy.
TEST(ConsoleInputRedirectedOutput, CopiedPromptPlacesTheLine) {
  AtPrompt p("ab\r", false);
  p.host.cursorAnswers = {"\x1b[3;15R"};
  EXPECT_EQ(p.read(), "ab");
  VtermScreen s(5, 80, "ENTER A,B,C ? ");
  s.feed(p.host.echo);
  // The echo taken off again, the cursor back at the line's start, no new row.
  EXPECT_EQ(s.row(0), "ENTER A,B,C ?");
  EXPECT_EQ(s.cursorRow(), 0);
  EXPECT_EQ(s.cursorCol(), 14);
}

TEST(ConsoleInputRedirectedOutput, BreakLeavesTheTerminalOnANewRow) {
  AtPrompt p("ab\x03", false);
  EXPECT_THROW(p.read(), BreakAtPrompt);
  EXPECT_EQ(p.host.out, "ENTER A,B,C ? ");
  VtermScreen s = p.screen();
  EXPECT_EQ(s.row(0), "ab");
  EXPECT_EQ(s.cursorRow(), 1);
}

TEST(ColumnBookkeeping, TypedTextAdvancesTheScreenColumn) {
  MemoryHost host("1,2,3\r");
  Console console(host, test::unusedPrinter());
  console.screen.writeText("ENTER A,B,C ? ");
  readLine(console, kSite);
  EXPECT_EQ(console.screen.column(), 19u);
}

}  // namespace
}  // namespace veskar
