// SPDX-License-Identifier: MIT
// The print statement: items (strings and Singles), each followed by a
// separator, laid out on an output channel with its own width and column.
//
// Item text: a string as it stands; a number in its text form followed by one
// blank. Fit rule: an item that does not fit in the rest of a line that is
// not empty is preceded by a line end. A line end is CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "numbers/arith.h"
#include "numbers/number_texts.h"

namespace veskar {

class Host;

// After an item: nothing (the next item follows at once), or a line end.
enum class PrintSeparator { semicolon, endOfStatement };

class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  virtual unsigned lineWidth() const = 0;
  virtual unsigned column() const = 0;
  // Writes text as it stands (no fit rule) and advances the column.
  virtual void writeText(std::string_view text) = 0;
  // CR LF; the column becomes 0.
  virtual void writeLineEnd() = 0;
};

void printString(OutputChannel& channel, std::string_view text, PrintSeparator separator);
void printNumber(OutputChannel& channel, Single value, PrintSeparator separator);

// One print statement held as a value, so that the same statement can be
// shown on the screen and then sent once more, whole, to the printer. String
// items refer to texts that outlive the statement (literals); a number item
// holds its text, made once for both.
class Statement {
 public:
  static constexpr std::size_t kCapacity = 12;

  Statement& text(std::string_view s, PrintSeparator sep = PrintSeparator::semicolon);
  Statement& number(Single value, PrintSeparator sep = PrintSeparator::semicolon);
  // A number item whose text was made already.
  Statement& number(const NumberText& text, PrintSeparator sep = PrintSeparator::semicolon);
  // Marks the last item as ending the statement (a line end follows it); a
  // statement without items becomes one empty string item ending it.
  Statement& end();

  // Item by item, through the channel's own writes.
  void printOn(OutputChannel& channel) const;

  // The statement laid out in memory from column on a line of width, by the
  // fit rule alone, as a channel without rules of its own would: its bytes
  // appended to out.
  struct Layout {
    unsigned column;        // after the statement
    unsigned widest;        // the furthest column any of its lines reaches
    std::size_t lineStart;  // where in out the last line begins; npos: no line end
    bool printable;         // no control character in its items
  };
  Layout layOut(unsigned width, unsigned column, std::string& out) const;

 private:
  template <class Channel>
  void printItems(Channel& channel) const;

  struct Item {
    std::string_view text;  // a string item's
    NumberText number;      // a number item's; length 0 for a string item
    PrintSeparator separator;
  };
  std::array<Item, kCapacity> items_{};
  std::size_t count_ = 0;
};

// The screen channel: standard output, 80 columns. Its column is shared with
// line input, whose prompt and typed text continue the current line.
class ScreenChannel final : public OutputChannel {
 public:
  explicit ScreenChannel(Host& host) : host_(host) {}
  unsigned lineWidth() const override { return 80; }
  unsigned column() const override { return column_; }
  void writeText(std::string_view text) override;
  void writeLineEnd() override;
  // A whole statement, in one write.
  void print(const Statement& statement);
  // Statements one after the other, laid out together, in one write.
  void print(std::span<const Statement> statements);
  // Whole lines already laid out from column 0, each ended by CR LF and
  // narrower than the screen, in one write. The column must be 0.
  void writeLines(std::string_view lines);
  // Text that reached the screen by another way (the line editor's echo):
  // it moves the column but is not part of lineText.
  void advanceColumn(std::size_t count) { column_ += static_cast<unsigned>(count); }
  // The text this channel wrote since the last line end: the prompt before a
  // typed line, never the typed text itself, which only advanceColumn
  // counts. The line editor draws the prompt again from it, then the line it
  // holds, when the screen may have been lost.
  std::string_view lineText() const { return lineText_; }

 private:
  Host& host_;
  unsigned column_ = 0;
  std::string lineText_;
  std::string laidOut_;  // a statement's bytes; kept for its capacity
};

}  // namespace veskar
