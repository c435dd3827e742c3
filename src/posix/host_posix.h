// SPDX-License-Identifier: MIT
// The real host: file descriptors 0 and 1, and the terminal when there is one.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"
#include "posix/terminal.h"

namespace veskar {

class PosixHost final : public Host {
 public:
  // outputClosed: standard output was closed at start (and stands on
  // /dev/null now): every write to it counts as failed.
  explicit PosixHost(bool outputClosed = false);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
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
  void setUtf8(bool utf8) override;
  void setTerminalModes(const TerminalModes& modes) override;
  void discardPendingInput() override;
  void pauseBriefly() override;

  // The terminal in raw mode and SIGINT taken as a break key for the run.
  void beginRun() override;
  void endRun() override;

 private:
  // An event, else a byte from the buffer, else the end of input once it has
  // come; nothing when the buffer is empty.
  std::optional<HostEvent> nextBuffered();
  bool fill(int milliseconds);
  // Writes what is buffered; the errno of a failed write, else 0. Once a
  // write has failed, output is dropped.
  int writeBuffered();

  bool inputIsConsole_;
  bool outputIsConsole_;
  bool promptsAwaited_;  // standard input is not a regular file or /dev/null
  bool outputClosed_;
  bool outputLost_ = false;
  int echoFd_ = -1;
  int displayFd_ = -1;  // the terminal showing the screen, when there is one
  DisplayStyle style_;
  std::string out_;
  char in_[4096];
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
  bool inEnded_ = false;
  // Keys typed before the run took the terminal passed its line discipline
  // in canonical mode, which made a LF of each Enter: so many bytes of them
  // are still to be read.
  std::size_t cookedBytes_ = 0;
  std::optional<TerminalHold> hold_;  // from beginRun to endRun
};

}  // namespace veskar
