// SPDX-License-Identifier: MIT
// In-memory twin of the host: scripted input bytes, captured output.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace veskar::test {

class MemoryHost : public Host {
 public:
  explicit MemoryHost(std::string_view input = {}, bool inputIsConsole = false, bool outputIsConsole = false)
      : inputIsConsole_(inputIsConsole), outputIsConsole_(outputIsConsole) {
    queue(input);
  }

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeOut(std::string_view bytes) override { out.append(bytes); }
  void flushOut() override { flushedOut = out.size(); }
  void writeEcho(std::string_view bytes) override {
    resizeOnAnswer(bytes);
    answer(bytes, "\x1b[6n", cursorAnswers);
    answer(bytes, "\x1b[c", terminalAnswers);
    echoWrites.emplace_back(bytes);
    transcriptAtEcho.push_back(out.substr(0, flushedOut));
    if (outputIsConsole_) {
      out.append(bytes);
    } else if (inputIsConsole_) {
      echo.append(bytes);
    }
  }
  void writeError(std::string_view text) override {
    flushOut();
    err.append(text);
  }
  HostEvent readIn() override {
    if (flushedOut != out.size()) unflushedAtRead = true;
    // A blocking read waits through a pause.
    while (!input_.empty() && input_.front().kind == Kind::timeout) input_.pop_front();
    if (input_.empty()) return HostEvent::of(Kind::endOfInput);
    const HostEvent in = input_.front();
    input_.pop_front();
    if (in.kind == Kind::resized) {
      width = resizes_.front();
      resizes_.pop_front();
    }
    return in;
  }
  HostEvent readInWithin(int) override {
    if (flushedOut != out.size()) unflushedAtRead = true;
    if (!input_.empty() && input_.front().kind == Kind::timeout) {
      input_.pop_front();
      return HostEvent::of(Kind::timeout);
    }
    return readIn();
  }
  bool inputPending() override { return !input_.empty() && input_.front().kind == Kind::byte; }
  void endInput() override {
    ++inputEnds;
    input_.clear();
  }
  unsigned terminalWidth() override { return width; }
  unsigned terminalRows() override { return rows; }
  DisplayStyle displayStyle() const override { return style; }
  void setUtf8(bool utf8) override {
    style.utf8 = utf8;
    style.utf8Unsure = false;
  }
  void setTerminalModes(const TerminalModes& m) override {
    modes = m;
    ++modesSet;
    style.askModes = false;
    style.cursor = m.cursor;
  }
  void discardPendingInput() override {
    if (inputIsConsole_) input_.clear();
  }
  void pauseBriefly() override {}
  void beginRun() override { ++runsBegun; }
  void endRun() override {
    ++runsEnded;
    flushOut();
  }

  // A break (SIGINT) arriving before the next key read.
  void queueBreak() { input_.push_back(HostEvent::of(Kind::ctrlBreak)); }
  // A pause in the input, longer than the Esc timeout.
  void queuePause() { input_.push_back(HostEvent::of(Kind::timeout)); }
  void queueResize(unsigned newWidth) {
    input_.push_back(HostEvent::of(Kind::resized));
    resizes_.push_back(newWidth);
  }
  void queueContinue() { input_.push_back(HostEvent::of(Kind::continued)); }
  void queue(std::string_view bytes) {
    for (char c : bytes) input_.push_back(HostEvent::byteRead(c));
  }
  std::size_t unread() const { return input_.size(); }

  std::string out;               // standard output
  std::string echo;              // the terminal behind standard input, when output is redirected
  std::string err;               // standard error
  std::size_t flushedOut = 0;    // how much of out has been flushed
  bool unflushedAtRead = false;  // a read came while part of out was not flushed
  // Each write to the screen, and the flushed standard output at its time.
  std::vector<std::string> echoWrites;
  std::vector<std::string> transcriptAtEcho;
  int inputEnds = 0;
  int runsBegun = 0;
  int runsEnded = 0;
  unsigned width = 80;
  unsigned rows = 25;
  DisplayStyle style{};
  // What the terminal answers to each cursor position request in turn, read
  // next; an empty one: no answer in time. Past the last, requests go unseen.
  std::deque<std::string> cursorAnswers;
  // The same for each batch of questions about the terminal (each ends in a
  // primary device-attributes request).
  std::deque<std::string> terminalAnswers;
  // A width the terminal takes as it answers the next cursor position
  // request (0: none): its size reads so from then on, and its resize event
  // comes right after the answer.
  unsigned resizeWhileAnswering = 0;
  TerminalModes modes;  // as last set
  int modesSet = 0;

 private:
  using Kind = HostEvent::Kind;

  void resizeOnAnswer(std::string_view bytes) {
    if (resizeWhileAnswering == 0 || cursorAnswers.empty() ||
        bytes.find("\x1b[6n") == std::string_view::npos) {
      return;
    }
    width = resizeWhileAnswering;
    resizeWhileAnswering = 0;
    input_.push_front(HostEvent::of(Kind::resized));
    resizes_.push_front(width);
  }

  // A question written: its scripted answer is read next.
  void answer(std::string_view bytes, std::string_view question, std::deque<std::string>& answers) {
    if (answers.empty() || bytes.find(question) == std::string_view::npos) return;
    const std::string text = answers.front();
    answers.pop_front();
    if (text.empty()) input_.push_front(HostEvent::of(Kind::timeout));
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
      input_.push_front(HostEvent::byteRead(*c));
    }
  }

  std::deque<HostEvent> input_;
  std::deque<unsigned> resizes_;
  bool inputIsConsole_;
  bool outputIsConsole_;
};

}  // namespace veskar::test
