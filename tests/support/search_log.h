// SPDX-License-Identifier: MIT
// Test twins around the factor search: a log of its events, and a printer
// echo that records every echoed statement on an 80-column paper channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "factoring/search.h"

namespace veskar::test {

struct SearchEvent {
  enum class Kind { progressLine, rejected } kind;
  Single count = 0.0f;  // progressLine
  Candidate candidate;  // rejected
};

bool sameBits(Single a, Single b);
bool sameCandidate(const Candidate& a, const Candidate& b);
bool operator==(const SearchEvent& a, const SearchEvent& b);
std::string describe(const SearchEvent& event);
std::string describe(const Candidate& candidate);

// Keeps the first `kept` events as they came and a digest of the rest, so
// that searches with millions of rejections can be compared too.
class SearchLog final : public SearchEvents {
 public:
  explicit SearchLog(std::size_t kept = SIZE_MAX) : kept_(kept) {}
  void progressLine(Single checkedCount) override;
  void rejected(const Candidate& candidate) override;

  std::vector<SearchEvent> events;  // the first `kept`
  std::uint64_t progressLines = 0;
  std::uint64_t rejections = 0;
  std::uint64_t digest = 14695981039346656037ull;  // of the events not kept

 private:
  void add(const SearchEvent& event);
  std::size_t kept_;
};

// Hands every event to two sinks in turn: a search printed through the
// report and logged at once.
class TeeEvents final : public SearchEvents {
 public:
  TeeEvents(SearchEvents& first, SearchEvents& second) : first_(first), second_(second) {}
  void progressLine(Single c) override {
    first_.progressLine(c);
    second_.progressLine(c);
  }
  void rejected(const Candidate& k) override {
    first_.rejected(k);
    second_.rejected(k);
  }

 private:
  SearchEvents& first_;
  SearchEvents& second_;
};

// An output channel of 80 columns that keeps the bytes written to it.
class PaperChannel final : public OutputChannel {
 public:
  unsigned lineWidth() const override { return 80; }
  unsigned column() const override { return column_; }
  void writeText(std::string_view text) override {
    bytes.append(text);
    column_ += static_cast<unsigned>(text.size());
  }
  void writeLineEnd() override {
    bytes.append("\r\n");
    column_ = 0;
  }
  std::string bytes;

 private:
  unsigned column_ = 0;
};

// The printer echo's twin: every echoed statement printed whole on its own
// paper channel, with the site it was echoed from and, when given the screen's
// bytes, how much of the screen had been written at that moment.
class RecordingPrinter final : public PrinterEcho {
 public:
  explicit RecordingPrinter(const std::string* screen = nullptr) : screen_(screen) {}
  void echo(const Statement& statement, ErrorSite site) override {
    sites.push_back(site);
    if (screen_ != nullptr) screenWritten.push_back(screen_->size());
    statement.printOn(paper);
  }
  PaperChannel paper;
  std::vector<ErrorSite> sites;
  std::vector<std::size_t> screenWritten;

 private:
  const std::string* screen_;
};

}  // namespace veskar::test
