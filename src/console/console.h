// SPDX-License-Identifier: MIT
// The console services of one run, handed to the dialogue.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/line_ends.h"
#include "console/print.h"
#include "console/runtime.h"
#include "editor/key_reader.h"
#include "host/host.h"
#include "host/terminal_modes.h"

namespace veskar {

// The printer echo: one whole print statement sent once more, to the printer
// channel, with its own column. A printer failure raises its run-time error at
// site, the place of the echoed statement.
class PrinterEcho {
 public:
  virtual ~PrinterEcho() = default;
  virtual void echo(const Statement& statement, ErrorSite site) = 0;
  // The same for two statements, one after the other (a trace pair), each
  // already laid out as one line from column 0: printable, ended by CR LF,
  // narrower than 80 columns. Both are taken, or, where the statements
  // themselves must be echoed, neither (false, with nothing done).
  virtual bool echoLaidOutPair(std::string_view first, ErrorSite firstSite, std::string_view second,
                               ErrorSite secondSite) {
    (void)first;
    (void)firstSite;
    (void)second;
    (void)secondSite;
    return false;
  }
};

struct Console {
  // shortestAnswerWait: the floor of the wait for the terminal's answers,
  // the program's own unless a test lowers it.
  Console(Host& h, PrinterEcho& p, std::optional<std::chrono::milliseconds> shortestAnswerWait = {})
      : host(h),
        screen(h),
        keys(h, shortestAnswerWait.value_or(AnswerWait::kShortestAnswerWait)),
        printer(p) {}
  Host& host;
  ScreenChannel screen;
  // Lives as long as the run: keys typed ahead of one line, read while the
  // terminal's answer was awaited, belong to the next.
  KeyReader keys;
  // What redirected input's line ends were, for the note at its end.
  LineEndWatch lineEnds;
  // What the terminal does with its rows on a resize, as its kind or a
  // resize has shown it.
  Reflow terminalReflow = Reflow::unknown;
  PrinterEcho& printer;
};

}  // namespace veskar
