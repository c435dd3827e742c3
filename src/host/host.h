// SPDX-License-Identifier: MIT
// The platform behind the console: the standard streams, the keyboard and the
// console screen. The real adapter (host_posix) talks to file descriptors and
// the terminal; tests use an in-memory twin (twins/memory_host.h).
#pragma once

#include <string_view>

#include "host/display_style.h"
#include "host/host_event.h"
#include "host/terminal_modes.h"

namespace veskar {

// Standard output could not be written (its reader has gone, the disk is
// full, it was closed): the run ends at once. error is the errno.
struct OutputLost {
  int error;
};

class Host {
 public:
  virtual ~Host() = default;

  // Whether standard input / standard output are the console (a terminal).
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;

  // Standard output. Buffered: flushOut writes out what is buffered, at the
  // end of the run and before a write elsewhere (the terminal, the printer)
  // that must follow it. flushBeforeRead comes before the program waits for
  // input, so that a user driving it through a pipe sees every prompt first;
  // a host may keep the output buffered there when nobody waits for prompts.
  // A write that fails throws OutputLost, once; from then on the host drops
  // whatever standard output is given.
  virtual void writeOut(std::string_view bytes) = 0;
  virtual void flushOut() = 0;
  virtual void flushBeforeRead() { flushOut(); }

  // The console screen, where the line editor echoes typed text: standard
  // output when it is the console, else the terminal behind standard input,
  // else nowhere.
  virtual void writeEcho(std::string_view bytes) = 0;

  // Standard error: a note for the user beside the dialogue, written after
  // all of standard output so far.
  virtual void writeError(std::string_view text) = 0;

  // The next byte of standard input, waiting for it; or an event: endOfInput at
  // its end, ctrlBreak when a break (SIGINT) arrived since the last read. A
  // terminal also reports resized (its size changed) and continued (the
  // program was stopped and has been continued). On a terminal the key reader
  // joins the bytes of one key press into that key.
  virtual HostEvent readIn() = 0;
  // The same, waiting at most the given time: timeout when nothing came.
  virtual HostEvent readInWithin(int milliseconds) = 0;
  // Whether a byte is waiting now (keys typed ahead).
  virtual bool inputPending() = 0;
  // The terminal behind standard input is taken as gone (it no longer
  // answers): from now on every read is the end of input.
  virtual void endInput() = 0;

  // The console screen where the echo is shown: its width in columns (read
  // anew after resized) and how it shows characters and cursor shapes.
  virtual unsigned terminalWidth() = 0;
  // Its rows; 0 when not known.
  virtual unsigned terminalRows() = 0;
  virtual DisplayStyle displayStyle() const = 0;
  // What the terminal has shown of itself: whether it takes UTF-8. Its word
  // is final: from now on displayStyle() has utf8 as given and utf8Unsure
  // false, so the character set is not asked again.
  virtual void setUtf8(bool utf8) = 0;
  // The modes the terminal gets for the rest of the run, set at once, and
  // what gives back the user's own (askModes is then off).
  virtual void setTerminalModes(const TerminalModes& modes) = 0;

  // Drops keys already typed at the console (nothing when input is redirected).
  virtual void discardPendingInput() = 0;

  // The closing prompt's pause (its key is then read like any other).
  virtual void pauseBriefly() = 0;

  // The run's hold on the console: the host's own break handling off (on a
  // terminal, its raw mode) from beginRun; at endRun standard output is
  // flushed and the terminal is back in the mode it had.
  virtual void beginRun() = 0;
  virtual void endRun() = 0;
};

}  // namespace veskar
