// SPDX-License-Identifier: MIT
// The Windows host on a scripted console (whole runs, as the program runs
// them) and on real pipes for redirected standard streams.
#include "win32/host_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "console/runtime.h"
#include "factoring/program.h"
#include "scripted_console.h"
#include "twins/memory_printer.h"

namespace veskar {
namespace {

using controls::kEnhanced;
using controls::kLeftAlt;
using controls::kLeftCtrl;
using test::ScriptedConsole;

// Windows virtual-key codes; 0x12 is the Alt key.
constexpr std::uint16_t kLeft = 0x25, kRight = 0x27, kHome = 0x24, kEnd = 0x23, kInsert = 0x2D,
                        kDelete = 0x2E, kBack = 0x08, kEscape = 0x1B, kMenu = 0x12;
// X^2 + 5 X + 6 splits into these because 2 + 3 = 5 and 2 * 3 = 6.
constexpr const char* kFactors156 = "( 1 X + 2 )  ( 1 X + 3 )";

StandardStreams atTheConsole() {
  StandardStreams s;
  s.inputIsConsole = true;
  s.outputIsConsole = true;
  return s;
}

struct RunResult {
  std::string screen;
  int status;
};

// A whole run at the console: flag 0, the coefficients as script types
// them, then N.
RunResult runAtConsole(ScriptedConsole& console, const std::function<void(ScriptedConsole&)>& coefficients) {
  // All events are queued before the host exists, and the run then takes them in order. The
  // coefficients must end in Enter, or the n would join their line.
  console.type(u"0");
  console.enter();
  coefficients(console);
  console.type(u"n");
  console.enter();
  Win32Host host(atTheConsole(), console);
  test::MemoryPrinter printer;
  const int status = runVeskar(host, printer);
  return {console.screenText, status};
}

struct EditCase {
  const char* name;
  std::function<void(ScriptedConsole&)> keys;  // typed at ENTER A,B,C, ending in Enter
};

class ConsoleEditing : public ::testing::TestWithParam<EditCase> {};

// Every edit makes the line 1,5,6, whose factors the run then prints.
TEST_P(ConsoleEditing, MakesTheLineTheKeysEdit) {
  ScriptedConsole console;
  const RunResult run = runAtConsole(console, GetParam().keys);
  EXPECT_NE(run.screen.find(kFactors156), std::string::npos) << GetParam().name << ":\n" << run.screen;
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ReadmeKeys, ConsoleEditing,
    ::testing::Values(EditCase{"typed",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,5,6");
                                 c.enter();
                               }},
                      EditCase{"Backspace",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,5,9");
                                 c.press(kBack, u'\b');
                                 c.type(u"6");
                                 c.enter();
                               }},
                      EditCase{"Left and overwrite",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,9,6");
                                 // Three steps back from offset 5 put the cursor on the 9 at
                                 // offset 2, which the 5 overwrites. Enter then takes the whole
                                 // line, although the cursor stands before the last comma.
                                 for (int i = 0; i < 3; ++i) c.press(kLeft, 0, kEnhanced);
                                 c.type(u"5");
                                 c.enter();
                               }},
                      EditCase{"Home and Delete",
                               [](ScriptedConsole& c) {
                                 c.type(u"x1,5,6");
                                 c.press(kHome, 0, kEnhanced);
                                 c.press(kDelete, 0, kEnhanced);
                                 c.enter();
                               }},
                      EditCase{"Insert",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,6");
                                 // Pressed without kEnhanced, the flag Windows sets for the arrow
                                 // and Insert keys apart from the keypad, so the keypad's own keys
                                 // must edit as well. The cursor lands on the 6, and "5," pushes
                                 // it right instead of overwriting it.
                                 c.press(kLeft);
                                 c.press(kInsert);
                                 c.type(u"5,");
                                 c.enter();
                               }},
                      EditCase{"Ctrl-Left and Ctrl-End",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,5,789");
                                 // Ctrl-Left goes to the start of 789 and Ctrl-End cuts from there
                                 // to the end, leaving "1,5," for the 6 to complete.
                                 c.press(kLeft, 0, kLeftCtrl);
                                 c.press(kEnd, 0, kLeftCtrl);
                                 c.type(u"6");
                                 c.enter();
                               }},
                      EditCase{"Esc, let go before the next key",
                               [](ScriptedConsole& c) {
                                 c.type(u"9,9,9");
                                 c.press(kEscape, u'\x1b');
                                 c.type(u"1,5,6");
                                 c.enter();
                               }},
                      EditCase{"End and Right past the end",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,5,");
                                 c.press(kHome);
                                 c.press(kEnd);
                                 c.press(kRight);  // a blank: "1,5, "
                                 c.press(kBack, u'\b');
                                 c.type(u"6");
                                 c.enter();
                               }},
                      EditCase{"Alt and a code on the keypad",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,");
                                 // Alt goes down, then the keypad's 5 (0x65) goes down and up
                                 // while Alt is held, and none of these events carries a
                                 // character. The 5 comes with the release of Alt, so a host that
                                 // skipped every key-up event would lose it and read "1,,6".
                                 c.events.push_back({ConsoleEvent::Kind::key, {true, kMenu, 0, kLeftAlt, 1}});
                                 c.events.push_back({ConsoleEvent::Kind::key, {true, 0x65, 0, kLeftAlt, 1}});
                                 c.events.push_back({ConsoleEvent::Kind::key, {false, 0x65, 0, kLeftAlt, 1}});
                                 c.events.push_back({ConsoleEvent::Kind::key, {false, kMenu, u'5', 0, 1}});
                                 c.type(u",6");
                                 c.enter();
                               }},
                      EditCase{"a resize while typing",
                               [](ScriptedConsole& c) {
                                 c.type(u"1,5");
                                 c.pushResize(40);
                                 c.type(u",6");
                                 c.enter();
                               }}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "Home and
      // Delete" becomes "Home_and_Delete". Names that differ only in other characters would clash.
      std::string name;
      for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The run reads three lines, yet the console is taken once for all of them and not line by line.
// ScriptedConsole keeps the counters, and the host is gone by the time they are compared.
TEST(ConsoleHost, HoldsTheConsoleForEveryReadAndGivesItBackOnce) {
  ScriptedConsole console;
  runAtConsole(console, [](ScriptedConsole& c) {
    c.type(u"1,5,6");
    c.enter();
  });
  EXPECT_EQ(console.takes, 1);
  EXPECT_EQ(console.givenBack, 1);
  EXPECT_EQ(console.readsWhileNotHeld, 0);
  EXPECT_FALSE(console.held);
}

// The console is taken when either stream is the console, but the keyboard only for input: with
// input redirected and output at the console, takes is 1 and keyboardTaken is false.
TEST(ConsoleHost, TakesTheKeyboardOnlyWhenStandardInputIsTheConsole) {
  struct Case {
    bool input, output;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    ScriptedConsole console;
    StandardStreams streams;
    streams.inputIsConsole = c.input;
    streams.outputIsConsole = c.output;
    {
      // The inner block destroys the host before givenBack is read, so endRun and the destructor
      // together must give the console back exactly once.
      Win32Host host(streams, console);
      host.beginRun();
      EXPECT_EQ(console.takes, 1);
      EXPECT_EQ(console.keyboardTaken, c.input) << c.input << c.output;
      host.endRun();
    }
    EXPECT_EQ(console.givenBack, 1);
  }
}

// The two reach the host in different ways, Ctrl-C as a key with character 3 and Ctrl-Break as an
// event of its own, and both must end the run in the middle of a line.
TEST(ConsoleHost, CtrlCAndCtrlBreakEndTheRunWithBreak) {
  for (const bool ctrlBreak : {false, true}) {
    ScriptedConsole console;
    const RunResult run = runAtConsole(console, [&](ScriptedConsole& c) {
      c.type(u"1,5");
      if (ctrlBreak) {
        c.pushBreak();
      } else {
        c.press('C', u'\x03', kLeftCtrl);
      }
      c.type(u"x");  // the key of the closing prompt
    });
    EXPECT_NE(run.screen.find("*Break*"), std::string::npos) << ctrlBreak;
    EXPECT_NE(run.screen.find("Hit any key to return to system"), std::string::npos) << ctrlBreak;
    EXPECT_EQ(run.status, kBreakExitStatus) << ctrlBreak;
    EXPECT_EQ(console.givenBack, 1);
  }
}

TEST(ConsoleHost, AnswersTheCursorQuestionItselfFromTheScreenBuffer) {
  ScriptedConsole console;
  // 80 columns, 25 rows and the cursor at column 17, row 4, counted from 0. The answer counts from
  // 1 and names the row first, hence 5;18.
  console.screenState = {80, 25, 17, 4};
  Win32Host host(atTheConsole(), console);
  host.writeEcho(
      "ab\x1b[6n"
      "cd");
  host.flushOut();
  EXPECT_EQ(console.screenText, "abcd") << "the question never reaches the console";
  // The answer comes back as input bytes, as a terminal would send it; inputPending keeps the loop
  // from waiting for a key once all of it has been read.
  std::string answer;
  while (host.inputPending()) answer += host.readIn().byte;
  EXPECT_EQ(answer, "\x1b[5;18R");
}

TEST(ConsoleHost, ShowsInsertModeByTheConsolesCursorShapeNotItsSequence) {
  ScriptedConsole console;
  const RunResult run = runAtConsole(console, [](ScriptedConsole& c) {
    c.type(u"1,6");
    c.press(kLeft);
    c.press(kInsert);
    c.type(u"5,");
    c.enter();
  });
  EXPECT_NE(run.screen.find(kFactors156), std::string::npos);
  // A terminal's cursor-shape sequence ends in a blank and q, so this text on the screen would
  // mean that one got through.
  EXPECT_EQ(run.screen.find(" q"), std::string::npos) << "a shape sequence reached the console";
  // Overwrite at each line's start, insert after Insert, overwrite again.
  EXPECT_NE(console.shapes.find("_B_"), std::string::npos) << console.shapes;
}

TEST(ConsoleHost, RingsTheBellAtTheConsoleForAKeyThatOnlySoundsIt) {
  ScriptedConsole console;
  const RunResult run = runAtConsole(console, [](ScriptedConsole& c) {
    c.type(u"1,5,6");
    c.press(0x26);  // Up
    c.enter();
  });
  EXPECT_NE(run.screen.find(kFactors156), std::string::npos);
  EXPECT_NE(run.screen.find('\a'), std::string::npos);
}

TEST(ConsoleHost, ShowsTypedCharactersOfTheCodePageInUtf16) {
  ScriptedConsole console;
  const RunResult run = runAtConsole(console, [](ScriptedConsole& c) {
    c.type(u"\u00e9");
    c.enter();
    // The first line is no number and is asked for again, so the run needs a second, good line;
    // without it the closing n would be read as coefficients.
    c.type(u"1,5,6");
    c.enter();
  });
  EXPECT_NE(run.screen.find("\u00e9"), std::string::npos);
  EXPECT_NE(run.screen.find("Redo from start"), std::string::npos);
}

TEST(ConsoleHost, SendsNoSequenceToAConsoleThatTakesNone) {
  ScriptedConsole console;
  console.sequences = false;
  const RunResult run = runAtConsole(console, [](ScriptedConsole& c) {
    c.type(u"1,5,9");
    c.press(kBack, u'\b');
    c.type(u"6");
    c.enter();
  });
  EXPECT_NE(run.screen.find(kFactors156), std::string::npos);
  EXPECT_EQ(run.screen.find('\x1b'), std::string::npos);
}

TEST(ConsoleHost, ReportsLostOutputWhenTheConsoleCannotBeWritten) {
  ScriptedConsole console;
  console.writable = false;
  Win32Host host(atTheConsole(), console);
  host.writeOut("x");
  // The loss must show at the flush: a throw from writeOut above would not be caught and would
  // fail the test.
  EXPECT_THROW(host.flushOut(), OutputLost);
}

// Standard input and output as pipes, read and written by the test.
class RedirectedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test feeds the host, runs it and reads its output on one thread, so the pipes need room
    // for everything that waits in them. 65,536 bytes are asked for; output beyond the room would
    // block the host for good.
    ASSERT_TRUE(CreatePipe(&inRead_, &inWrite_, nullptr, 1 << 16));
    ASSERT_TRUE(CreatePipe(&outRead_, &outWrite_, nullptr, 1 << 16));
    streams_.in = inRead_;
    streams_.out = outWrite_;
    streams_.inputIsPipe = true;
  }
  // The fixture closes the ends itself. Those a test has closed already are null and skipped, so
  // no handle is closed twice.
  void TearDown() override {
    for (HANDLE h : {inRead_, inWrite_, outRead_, outWrite_}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
  // Works once per test, since it closes the writing end; the host sees the end of input only when
  // no writer is left.
  void feed(std::string_view bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(inWrite_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(inWrite_);
    inWrite_ = nullptr;
  }
  // Call it when the host has written everything. The writing end must be closed first, or
  // ReadFile would wait for more bytes instead of failing at the end of the pipe.
  std::string drain() {
    CloseHandle(outWrite_);
    outWrite_ = nullptr;
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(outRead_, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    return out;
  }

  HANDLE inRead_ = nullptr, inWrite_ = nullptr, outRead_ = nullptr, outWrite_ = nullptr;
  StandardStreams streams_;
  // The host's constructor takes a console even when both streams are pipes; one test checks that
  // it is not read, another that nothing is written to it.
  ScriptedConsole unused_;
};

TEST_F(RedirectedHost, ReadsEveryByteAsItIsThenTheEnd) {
  // CR LF, a lone LF, Ctrl-Z (the end of a text-mode file) and 255.
  const std::string bytes("1\r\n2\n\x1a\xff", 7);
  feed(bytes);
  Win32Host host(streams_, unused_);
  std::string read;
  // The kind tells the end from a byte, so 255 is not mistaken for it. The loop uses up the first
  // endOfInput itself, so the check after it asks that a further read reports the end again.
  for (HostEvent e = host.readIn(); e.kind == HostEvent::Kind::byte; e = host.readIn()) read += e.byte;
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(host.readIn().kind, HostEvent::Kind::endOfInput);
  EXPECT_EQ(unused_.reads, 0);
}

TEST_F(RedirectedHost, WritesEveryByteAsItIs) {
  {
    Win32Host host(streams_, unused_);
    // Length 9 takes in the literal's closing zero after its 8 characters, so a zero byte must
    // pass through too.
    host.writeOut(std::string("A\r\nB\nC\x1a\xff", 9));
    host.flushOut();
  }
  EXPECT_EQ(drain(), std::string("A\r\nB\nC\x1a\xff", 9));
  EXPECT_EQ(unused_.screenText, "");
}

TEST_F(RedirectedHost, ReportsABrokenPipeAsLostOutput) {
  CloseHandle(outRead_);
  outRead_ = nullptr;
  Win32Host host(streams_, unused_);
  host.writeOut("x");
  try {
    host.flushOut();
    ADD_FAILURE() << "no OutputLost";
  } catch (const OutputLost& lost) {
    // The Windows failure must arrive as the errno value that a broken pipe has on Linux.
    EXPECT_EQ(lost.error, EPIPE);
  }
}

TEST_F(RedirectedHost, RunsATranscriptLikeLinux) {
  feed("0\r1,5,6\rn\r");
  test::MemoryPrinter printer;
  int status = -1;
  {
    Win32Host host(streams_, unused_);
    status = runVeskar(host, printer);
  }
  const std::string out = drain();
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(std::string(kFactors156) + "\r\n"), std::string::npos) << out;
  // Two CRs in a row would mean that a line end was translated once more, CR LF into CR CR LF.
  EXPECT_EQ(out.find("\r\r"), std::string::npos);
}

}  // namespace
}  // namespace veskar
