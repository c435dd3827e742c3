// SPDX-License-Identifier: MIT
// The Windows host: the standard handles, and the console when one of them
// is it.
//
// Keys are read as the console's key events (ReadConsoleInput), not as the
// sequences of its virtual-terminal input mode: the events are there on
// every console (wine's, and Windows before 10, have no such mode or only a
// partial one), each is one whole key press, so that the closing prompt's key
// needs no decoding and no key waits for a pause, and they are made into
// xterm's bytes (key_events.h) for the key reader. Ctrl-Break comes as a
// signal (break_watch.h). The screen is written as UTF-16 through the
// console, taking the display's terminal sequences where the console
// processes them (else the display sends none, as on a dumb terminal); the
// cursor position report the display asks for after a resize is answered
// here from the screen buffer, not by the console, and the cursor's shape
// is set through the console's call, not its sequence.
//
// Redirected handles are read and written as they are: no text mode, no CR
// LF translation, the bytes of Linux.
#pragma once

#include <deque>
#include <string>

#include "host/host.h"
#include "win32/console_api.h"
#include "win32/key_events.h"
#include "win32/utf16.h"

namespace veskar {

// The process's standard handles, as the host needs to know them.
struct StandardStreams {
  void* in = nullptr;  // HANDLEs; nullptr where there is none
  void* out = nullptr;
  void* err = nullptr;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  bool inputIsPipe = false;
  // A disk file or NUL: nobody waits for a prompt.
  bool inputIsFileOrNull = false;
  // Standard output was not there at start: every write to it fails.
  bool outputClosed = false;
};

StandardStreams standardStreams();

class Win32Host final : public Host {
 public:
  // console: the process's console, where either stream is it (else unused).
  Win32Host(const StandardStreams& streams, ConsoleApi& console);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  bool inputIsConsole() const override { return streams_.inputIsConsole; }
  bool outputIsConsole() const override { return streams_.outputIsConsole; }
  void writeOut(std::string_view bytes) override;
  void flushOut() override;
  void flushBeforeRead() override;
  void writeEcho(std::string_view bytes) override;
  void writeError(std::string_view text) override;
  HostEvent readIn() override;
  HostEvent readInWithin(int milliseconds) override;
  bool inputPending() override;
  void endInput() override;
  unsigned terminalWidth() override;
  unsigned terminalRows() override;
  DisplayStyle displayStyle() const override { return style_; }
  void setUtf8(bool utf8) override { style_.utf8 = utf8; }
  void setTerminalModes(const TerminalModes& modes) override;
  void discardPendingInput() override;
  void pauseBriefly() override;
  void beginRun() override;
  void endRun() override;

 private:
  bool usesConsole() const { return streams_.inputIsConsole || streams_.outputIsConsole; }
  // Reads more input, waiting at most the given time (-1: without limit).
  void fill(int milliseconds);
  void fillFromConsole(int milliseconds);
  void fillFromStream(int milliseconds);
  // Writes to the console screen; a cursor position question is answered
  // into the input, a cursor shape set by the console's call.
  bool writeScreen(std::string_view bytes);
  int writeBuffered();

  StandardStreams streams_;
  ConsoleApi& console_;
  DisplayStyle style_;
  bool promptsAwaited_;
  bool outputLost_ = false;
  bool held_ = false;
  bool inEnded_ = false;
  std::string out_;
  std::deque<HostEvent> in_;
  KeyEvents keys_;
  Utf8ToUtf16 screenText_;
};

// The errno that stands for a system error code of a failed write, for the
// report of lost output (EPIPE for a reader that has gone, ENOSPC for a
// full disk).
int errnoForSystemError(unsigned long error);

}  // namespace veskar
