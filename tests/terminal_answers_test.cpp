// SPDX-License-Identifier: MIT
#include "editor/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/editor_driver.h"
#include "twins/memory_host.h"
#include "twins/unused_printer.h"

namespace veskar {
namespace {

// The entry's place, where the end of redirected input is reported.
constexpr ErrorSite kSite{0x01A6};

// Each terminal as it names itself and answers: the questions it gets, the
// modes set for the run, what gives them back, the cursor's restore and
// what it does with its rows on a resize.
struct Terminal {
  const char* name;
  std::string term;
  bool tmux;
  std::vector<std::string> answers;    // to each batch in turn
  std::vector<std::string> questions;  // the batches sent
  std::string set;
  std::string reset;
  std::string cursorRestore;
  Reflow reflow;
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

const std::string kPrimary = "\x1b[c";
const std::string kIdentity = "\x1b[>c\x1bP$q q\x1b\\\x1b[?1036$p\x1b[>q\x1b[c";
const std::string kModifyOtherKeys = "\x1b[?4m\x1b[c";
const std::string kXtermPrimary = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

class LearnsTerminal : public ::testing::TestWithParam<Terminal> {};

// The questions go out at the first line, before its cursor is shown; the
// answers decide the modes.
TEST_P(LearnsTerminal, FromItsAnswers) {
  const Terminal& t = GetParam();
  test::MemoryHost host("\r", true, true);
  host.style.askModes = true;
  host.style.name = terminalNameFrom(t.term, t.tmux);
  host.style.cursor = t.term == "linux" ? CursorStyle::linuxConsole : CursorStyle::xterm;
  for (const std::string& a : t.answers) host.terminalAnswers.push_back(a);
  Console console(host, test::unusedPrinter());
  EXPECT_EQ(readLine(console, kSite), "");
  std::vector<std::string> asked;
  for (const std::string& w : host.echoWrites) {
    if (w.ends_with("\x1b[c")) asked.push_back(w);
  }
  EXPECT_EQ(asked, t.questions);
  ASSERT_EQ(host.modesSet, 1);
  EXPECT_FALSE(host.style.askModes);
  EXPECT_EQ(host.modes.set, t.set);
  EXPECT_EQ(host.modes.reset, t.reset);
  EXPECT_EQ(host.modes.cursorRestore, t.cursorRestore);
  EXPECT_EQ(console.terminalReflow, t.reflow);
  // The questions come before the line's cursor is shown.
  ASSERT_FALSE(host.echoWrites.empty());
  if (!t.questions.empty()) {
    EXPECT_EQ(host.echoWrites.front(), t.questions.front());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LearnsTerminal,
    ::testing::Values(
        Terminal{"XtermWithItsDefaults",
                 "xterm",
                 false,
                 {kXtermPrimary, "\x1b[>41;379;0c\x1bP1$r2 q\x1b\\\x1b[?1036;2$y" + kXtermPrimary,
                  "\x1b[>4;0m" + kXtermPrimary},
                 {kPrimary, kIdentity, kModifyOtherKeys},
                 "\x1b[>4;1m\x1b[?1036h",
                 "\x1b[>4;0m\x1b[?1036l",
                 "\x1b[2 q\x1b[?25h",
                 Reflow::keepsRows},
        // metaSendsEscape already on: left alone, and so it stays on.
        Terminal{"XtermWithMetaSendsEscape",
                 "xterm-256color",
                 false,
                 {kXtermPrimary, "\x1b[>41;379;0c\x1bP1$r1 q\x1b\\\x1b[?1036;1$y" + kXtermPrimary,
                  "\x1b[>4;2m" + kXtermPrimary},
                 {kPrimary, kIdentity, kModifyOtherKeys},
                 "\x1b[>4;1m",
                 "\x1b[>4;2m",
                 "\x1b[1 q\x1b[?25h",
                 Reflow::keepsRows},
        // An older xterm without the modifier query: its own setting back.
        Terminal{
            "XtermWithoutModifierQuery",
            "xterm",
            false,
            {kXtermPrimary, "\x1b[>41;330;0c\x1bP1$r2 q\x1b\\\x1b[?1036;2$y" + kXtermPrimary, kXtermPrimary},
            {kPrimary, kIdentity, kModifyOtherKeys},
            "\x1b[>4;1m\x1b[?1036h",
            "\x1b[>4m\x1b[?1036l",
            "\x1b[2 q\x1b[?25h",
            Reflow::keepsRows},
        Terminal{"Tmux",
                 "tmux-256color",
                 true,
                 {"\x1b[?1;2c", "\x1b[>84;0;0c\x1b[?1;2c"},
                 {kPrimary, kIdentity},
                 "\x1b=\x1b[>4;1m",
                 "\x1b[>4m\x1b>",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::rewraps},
        // Known by its answer alone (TMUX not passed on, over ssh).
        Terminal{"TmuxByItsAnswer",
                 "screen-256color",
                 false,
                 {"\x1b[?1;2c", "\x1b[>84;0;0c\x1b[?1;2c"},
                 {kPrimary, kIdentity},
                 "\x1b=\x1b[>4;1m",
                 "\x1b[>4m\x1b>",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::rewraps},
        Terminal{"Screen",
                 "screen",
                 false,
                 {"\x1b[?1;2c", "\x1b[>83;40900;0c\x1b[?1;2c"},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::rewraps},
        // It knows mode 1036 (DECRQM answers 0: not known): nothing set. Its
        // cursor keeps its own shape: only shown again.
        Terminal{"Rxvt",
                 "rxvt-unicode-256color",
                 false,
                 {"\x1b[?1;2c", "\x1b[>85;95;0c\x1b[?1036;0$y\x1b[?1;2c"},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[?25h",
                 Reflow::toLineStart},
        Terminal{"RxvtAsXterm",
                 "xterm-256color",
                 false,
                 {"\x1b[?1;2c", "\x1b[>85;95;0c\x1b[?1036;0$y\x1b[?1;2c"},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[?25h",
                 Reflow::toLineStart},
        Terminal{"Vte",
                 "xterm-256color",
                 false,
                 {"\x1b[?65;1;9c", "\x1b[>65;7000;1c\x1b[?65;1;9c"},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::rewraps},
        // st by its name is asked nothing; under another name it answers as a
        // VT102, and is asked nothing more: alacritty answers so too, and
        // rewraps where st keeps its rows.
        Terminal{"St", "st-256color", false, {}, {}, "", "", "\x1b[0 q\x1b[?25h", Reflow::keepsRows},
        Terminal{"StAsXterm",
                 "xterm-256color",
                 false,
                 {"\x1b[?6c"},
                 {kPrimary},
                 "",
                 "",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::unknown},
        Terminal{"LinuxConsole", "linux", false, {}, {}, "", "", "\x1b[?0c\x1b[?25h", Reflow::keepsRows},
        // A VT102 too: no keypad mode, which would change nothing of its Enter.
        Terminal{"Alacritty",
                 "alacritty",
                 false,
                 {"\x1b[?6c"},
                 {kPrimary},
                 "",
                 "",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::rewraps},
        // An identity of none known (0, a VT100): no mode, and no kind.
        Terminal{"UnknownIdentity",
                 "xterm-256color",
                 false,
                 {"\x1b[?61;6;7;22c", "\x1b[>0;10;1c\x1bP1$r2 q\x1b\\\x1b[?61;6;7;22c"},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[2 q\x1b[?25h",
                 Reflow::unknown},
        // No answer in time: no mode, and the cursor back to the default.
        Terminal{"Silent", "xterm", false, {""}, {kPrimary}, "", "", "\x1b[0 q\x1b[?25h", Reflow::unknown},
        // Answers to the first batch only, then silence.
        Terminal{"SilentAfterTheFirst",
                 "xterm",
                 false,
                 {kXtermPrimary, ""},
                 {kPrimary, kIdentity},
                 "",
                 "",
                 "\x1b[0 q\x1b[?25h",
                 Reflow::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// rxvt-unicode, by its name or by its answer, never gets a cursor shape,
// also in insert mode; xterm gets both shapes.
TEST(LearnsTerminal, RxvtKeepsItsOwnCursorShapeThroughTheLine) {
  struct Case {
    const char* term;
    std::vector<std::string> answers;
    bool shapes;
  };
  const Case cases[] = {
      {"rxvt-unicode-256color", {"\x1b[?1;2c", "\x1b[>85;95;0c\x1b[?1;2c"}, false},
      {"xterm", {"\x1b[?1;2c", "\x1b[>85;95;0c\x1b[?1;2c"}, false},
      {"xterm", {"\x1b[?1;2c", "\x1b[>41;379;0c\x1b[?1;2c", "\x1b[?1;2c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + std::string(c.shapes ? " shaped" : " kept"));
    test::MemoryHost host("", true, true);
    host.style.askModes = true;
    host.style.name = terminalNameFrom(c.term, false);
    host.style.cursor = cursorStyleFor(host.style.name);
    host.terminalAnswers.assign(c.answers.begin(), c.answers.end());
    // Insert mode on and a character, shown before Enter.
    host.queue("\x1b[2~1");
    host.queuePause();
    host.queue("\r");
    Console console(host, test::unusedPrinter());
    EXPECT_EQ(readLine(console, kSite), "1");
    std::string echo;
    for (const std::string& w : host.echoWrites) echo += w;
    EXPECT_EQ(echo.find("\x1b[3 q") != std::string::npos, c.shapes) << echo;
    EXPECT_EQ(echo.find("\x1b[1 q") != std::string::npos, c.shapes) << echo;
  }
}

// An LF typed (Ctrl-J) does nothing but at alacritty, whose keypad Enter
// sends it: there it accepts the line, also typed ahead of the answers.
TEST(LearnsTerminal, LineFeedAcceptsOnlyWhereTheKeypadEnterSendsIt) {
  struct Case {
    const char* term;
    const char* typed;
    const char* line;
  };
  const Case cases[] = {
      {"alacritty", "1\n2\r", "1"},
      {"xterm-256color", "1\n2\r", "12"},
      {"rxvt-unicode", "1\n2\r", "12"},
  };
  for (const Case& c : cases) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(c.term + std::string(ahead ? ", typed ahead" : ""));
      test::MemoryHost host("", true, true);
      host.style.askModes = true;
      host.style.name = terminalNameFrom(c.term, false);
      if (ahead) {
        host.terminalAnswers = {std::string(c.typed) + "\x1b[?6c"};
      } else {
        host.terminalAnswers = {"\x1b[?6c"};
        host.queue(c.typed);
      }
      Console console(host, test::unusedPrinter());
      EXPECT_EQ(readLine(console, kSite), c.line);
    }
  }
}

// Keys typed while the answers were awaited are kept, in their order.
TEST(LearnsTerminal, KeysAmongTheAnswersAreKept) {
  test::MemoryHost host("", true, true);
  host.style.askModes = true;
  host.terminalAnswers = {"12\x1b[?1;2c", "3\x1b[>84;0;0c4\x1b[?1;2c"};
  host.queue("5\r");
  Console console(host, test::unusedPrinter());
  EXPECT_EQ(readLine(console, kSite), "12345");
}

// An answer that comes after its time is dropped, not typed.
TEST(LearnsTerminal, LateAnswersAreDropped) {
  test::MemoryHost host("", true, true);
  host.style.askModes = true;
  host.terminalAnswers = {""};
  host.queuePause();
  host.queue(
      "\x1b[?1;2c\x1b[>41;379;0c\x1bP1$r2 q\x1b\\\x1b[?1036;2$y"
      "7\r");
  Console console(host, test::unusedPrinter());
  EXPECT_EQ(readLine(console, kSite), "7");
  EXPECT_EQ(host.modes.set, "");
}

TEST(TerminalName, FromTheEnvironment) {
  EXPECT_EQ(terminalNameFrom("xterm-256color", true), TerminalName::tmux);
  EXPECT_EQ(terminalNameFrom("screen.xterm-256color", false), TerminalName::screen);
  EXPECT_EQ(terminalNameFrom("st-256color", false), TerminalName::st);
  EXPECT_EQ(terminalNameFrom("stterm", false), TerminalName::unknown);
  EXPECT_EQ(terminalNameFrom("rxvt-unicode", false), TerminalName::rxvt);
  EXPECT_EQ(terminalNameFrom("linux", false), TerminalName::linuxConsole);
  EXPECT_EQ(terminalNameFrom("alacritty", false), TerminalName::alacritty);
  EXPECT_EQ(terminalNameFrom("xterm", false), TerminalName::unknown);
}

}  // namespace
}  // namespace veskar
