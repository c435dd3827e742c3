// SPDX-License-Identifier: MIT
// The console services of one run, handed to the dialogue.
#pragma once

#include <optional>
#include <string_view>

#include "console/line_ends.h"
#include "console/print.h"
#include "console/runtime.h"
#include "editor/key_reader.h"
#include "host/host.h"

namespace veskar {

// The printer echo: one whole print statement sent once more, to the printer
// channel, with its own column. A printer failure raises its run-time error at
// site, the place of the echoed statement.
class PrinterEcho {
 public:
  virtual ~PrinterEcho() = default;
  virtual void echo(const Statement& statement, ErrorSite site) = 0;
  // The same for a statement already laid out as one line from column 0:
  // printable, ended by CR LF, narrower than 80 columns. False, with nothing
  // done, where the statement itself must be echoed.
  virtual bool echoLaidOut(std::string_view line, ErrorSite site) {
    (void)line;
    (void)site;
    return false;
  }
};

struct Console {
  Console(Host& h, PrinterEcho& p) : host(h), screen(h), keys(h), printer(p) {}
  Host& host;
  ScreenChannel screen;
  // Lives as long as the run: keys typed ahead of one line, read while the
  // terminal's answer was awaited, belong to the next.
  KeyReader keys;
  // What redirected input's line ends were, for the note at its end.
  LineEndWatch lineEnds;
  // Whether the terminal rewraps its rows on a resize, once a resize has
  // shown it.
  std::optional<bool> terminalRewraps;
  PrinterEcho& printer;
};

}  // namespace veskar
