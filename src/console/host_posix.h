// The real host: file descriptors 0 and 1, and the terminal when there is one.
#pragma once

#include <termios.h>

#include <string>

#include "console/host.h"

namespace veskar {

class PosixHost final : public Host {
 public:
  PosixHost();
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeOut(std::string_view bytes) override;
  void flushOut() override;
  void writeEcho(std::string_view bytes) override;
  int readIn() override;
  void discardPendingInput() override;
  void pauseBriefly() override;
  void waitForKey() override;

  // Switches the host's break handling off for the run (keyboard signals off
  // on a terminal, SIGINT taken as a break key) and back on.
  void beginRun();
  void endRun();

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
  bool outputBroken_ = false;
  int echoFd_ = -1;
  std::string out_;
  char in_[4096];
  std::size_t inPos_ = 0;
  std::size_t inLen_ = 0;
  bool inEnded_ = false;
  bool runStarted_ = false;
  struct termios savedTermios_ {};
  bool termiosSaved_ = false;
};

}  // namespace veskar
