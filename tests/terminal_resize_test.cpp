// SPDX-License-Identifier: MIT
// A resize at each real terminal as a user runs it, under Xvfb: a line of two
// rows typed at the flag prompt, then 80 -> 40 -> 80 -> 60 -> 80 columns, and
// the Y/N question with its answer typed, 80 -> 40 -> 80. Each terminal
// changes its rows its own way (kept, rewrapped, or the cursor taken to its
// line's first row); after each step the screen, read back as the text a
// mouse selects, must still hold every row of earlier output once and end
// with the prompt and the line as typed, a key typed after the resize
// included. Skipped, naming the package, where a terminal is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_watch.h"
#include "support/tools.h"
#include "support/xterm_session.h"

namespace veskar {
namespace {

using test::X11Terminal;

// The selected text's lines, without trailing blanks.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What is wrong with the screen, empty when nothing: rows of earlier output
// (their part that fits the narrowest width: a terminal that keeps its rows
// cuts them itself) each once at a line's start, the prompt once (or, with
// stale copies allowed, at least once), and after its last copy exactly the
// typed text, however the terminal wrapped it.
std::string faultOf(const std::string& shown, const std::vector<std::string>& earlier,
                    const std::string& prompt, const std::string& typed, bool staleCopies) {
  const std::vector<std::string> lines = linesOf(shown);
  for (const std::string& row : earlier) {
    const auto n =
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(row); });
    if (n != 1) return "\"" + row + "\" shown " + std::to_string(n) + " times";
  }
  std::string joined;
  for (const std::string& l : lines) joined += l;
  const std::size_t copies = occurrences(joined, prompt);
  if (copies == 0 || (copies > 1 && !staleCopies))
    return "the prompt shown " + std::to_string(copies) + " times";
  const std::string line = joined.substr(joined.rfind(prompt) + prompt.size());
  if (line != typed) return "the line is \"" + line + "\"";
  return {};
}

struct Terminal {
  X11Terminal terminal;
  // rxvt-unicode keeps its rows where the screen has not scrolled and takes
  // the cursor to the line's first row where it has: the line is drawn from
  // the cursor's row, below a stale copy of the prompt's first row.
  bool staleCopies = false;
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << test::programOf(t.terminal); }

class ResizeAtTerminal : public ::testing::TestWithParam<Terminal> {
 protected:
  void start() {
    if (test::findTool("xsel").empty()) GTEST_SKIP() << "no xsel on PATH (Debian: xsel)";
    test::XtermOptions o;
    o.terminal = GetParam().terminal;
    o.command = std::string(VESKAR_BINARY) + "; exec cat";
    o.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    x_ = std::make_unique<test::XtermSession>(o);
    if (!x_->unavailable().empty()) GTEST_SKIP() << x_->unavailable();
    ASSERT_TRUE(x_->waitFor([&] { return (program_ = x_->find(VESKAR_TARGET)) > 0; }));
    waitForKey();
  }

  void waitForKey() {
    ASSERT_TRUE(x_->waitFor([&] { return test::waitsForKey(program_); }));
  }

  // Each width in turn, a key typed after each: the screen judged until it
  // is right or the wait is over.
  void resizeRound(const std::vector<std::string>& earlier, const std::string& prompt, std::string typed,
                   const std::vector<int>& widths) {
    char next = 'A';
    for (const int width : widths) {
      SCOPED_TRACE("width " + std::to_string(width));
      ASSERT_TRUE(x_->resize(width, 25));
      waitForKey();
      x_->type(std::string(1, next));
      typed += next++;
      std::string shown;
      std::string fault;
      x_->waitFor([&] {
        shown = x_->selection();
        fault = faultOf(shown, earlier, prompt, typed, GetParam().staleCopies);
        return fault.empty();
      });
      EXPECT_EQ(fault, "") << shown;
    }
  }

  std::unique_ptr<test::XtermSession> x_;
  pid_t program_ = -1;
};

const std::vector<std::string> kMenu = {
    "ENTER INTERMEDIATE PRINTOUT FLAG", "0 = PRINT OUT FINAL ANSWER ONLY",
    std::string("1 = PRINT OUT ALL FACTORS CHECKED TO SCREEN").substr(0, 40)};

TEST_P(ResizeAtTerminal, TwoRowLineAtTheFlagPrompt) {
  ASSERT_NO_FATAL_FAILURE(start());
  if (IsSkipped()) return;
  std::string typed;
  for (int i = 0; i < 70; ++i) typed += static_cast<char>('a' + i % 26);
  x_->type(typed);
  ASSERT_TRUE(x_->waitFor([&] { return x_->selection().find(typed) != std::string::npos; }))
      << x_->selection();
  resizeRound(kMenu, "2 = 1 + OUTPUT TO PRINTER ? ", typed, {40, 80, 60, 80});
}

TEST_P(ResizeAtTerminal, AnswerTypedAtTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(start());
  if (IsSkipped()) return;
  x_->type("0");
  x_->key("Return");
  waitForKey();
  x_->type("1,5,6");
  x_->key("Return");
  const std::string question = "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? ";
  // (The selection drops the blank at the end of its row.)
  ASSERT_TRUE(x_->waitFor([&] {
    return x_->selection().find(question.substr(0, question.size() - 1)) != std::string::npos;
  })) << x_->selection();
  waitForKey();
  x_->type("yes");
  resizeRound({"FORM MUST BE AX^2 + BX + C", "( 1 X + 2 )  ( 1 X + 3 )"}, question, "yes", {40, 80});
}

INSTANTIATE_TEST_SUITE_P(Terminals, ResizeAtTerminal,
                         ::testing::Values(Terminal{X11Terminal::xterm}, Terminal{X11Terminal::urxvt, true},
                                           Terminal{X11Terminal::st}, Terminal{X11Terminal::mlterm},
                                           Terminal{X11Terminal::alacritty}),
                         [](const auto& info) { return std::string(test::programOf(info.param.terminal)); });

// The large ones, which `make check-big-terminals` installs and runs.
INSTANTIATE_TEST_SUITE_P(BigTerminals, ResizeAtTerminal,
                         ::testing::Values(Terminal{X11Terminal::kitty}, Terminal{X11Terminal::konsole}),
                         [](const auto& info) { return std::string(test::programOf(info.param.terminal)); });

}  // namespace
}  // namespace veskar
