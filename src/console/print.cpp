// SPDX-License-Identifier: MIT
#include "console/print.h"

#include <algorithm>
#include <string>

#include "host/host.h"

namespace veskar {
namespace {

// The fit rule, for the channel interface and for a statement laid out in
// memory alike.
template <class Channel>
void writeItem(Channel& channel, std::string_view text) {
  // Signed, because the column can lie past the width: at column 85 of 80 the room is -5, where an
  // unsigned result would be huge and let the item stay.
  const long room = static_cast<long>(channel.lineWidth()) - static_cast<long>(channel.column());
  // At column 75 of 80 an item of 5 bytes stays and one of 6 moves down. At column 0 even an item
  // too long for a line is written at once, as a line end would gain no room.
  if (channel.column() != 0 && static_cast<long>(text.size()) > room) channel.writeLineEnd();
  channel.writeText(text);
}

template <class Channel>
void writeSeparator(Channel& channel, PrintSeparator separator) {
  switch (separator) {
    case PrintSeparator::semicolon:
      return;
    case PrintSeparator::endOfStatement:
      channel.writeLineEnd();
      return;
  }
}

// A line of a given width in memory: text counts a column a byte.
class LineBuffer {
 public:
  // widest starts at the given column, so a statement without text still reports how far its line
  // reached.
  LineBuffer(unsigned width, unsigned column, std::string& out)
      : width_(width), layout_{column, column, std::string::npos, true}, out_(out) {}
  unsigned lineWidth() const { return width_; }
  unsigned column() const { return layout_.column; }
  void writeText(std::string_view text) {
    out_ += text;
    layout_.column += static_cast<unsigned>(text.size());
    layout_.widest = std::max(layout_.widest, layout_.column);
    layout_.printable = layout_.printable && std::all_of(text.begin(), text.end(), [](char c) {
                          // The cast keeps bytes from 128 up printable; as a signed char they
                          // would be negative and fail the test.
                          return static_cast<unsigned char>(c) >= 32;
                        });
  }
  void writeLineEnd() {
    out_ += "\r\n";
    layout_.column = 0;
    // Counted from the start of out, including what it held before this statement.
    layout_.lineStart = out_.size();
  }
  const Statement::Layout& layout() const { return layout_; }

 private:
  unsigned width_;
  Statement::Layout layout_;
  std::string& out_;
};

}  // namespace

void printString(OutputChannel& channel, std::string_view text, PrintSeparator separator) {
  writeItem(channel, text);
  writeSeparator(channel, separator);
}

void printNumber(OutputChannel& channel, Single value, PrintSeparator separator) {
  Statement().number(value, separator).printOn(channel);
}

Statement& Statement::text(std::string_view s, PrintSeparator sep) {
  // A statement holds 12 items; one more makes at throw std::out_of_range. The empty number, of
  // length 0, marks a string item.
  items_.at(count_++) = Item{s, {}, sep};
  return *this;
}

Statement& Statement::number(Single value, PrintSeparator sep) { return number(numberText(value), sep); }

Statement& Statement::number(const NumberText& text, PrintSeparator sep) {
  items_.at(count_++) = Item{{}, text, sep};
  return *this;
}

Statement& Statement::end() {
  if (count_ == 0) text("");
  items_[count_ - 1].separator = PrintSeparator::endOfStatement;
  return *this;
}

// One body serves both OutputChannel and LineBuffer, so printOn and layOut follow the same fit
// rule.
template <class Channel>
void Statement::printItems(Channel& channel) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const Item& item = items_[i];
    writeItem(channel,
              item.number.length != 0 ? std::string_view(item.number.text, item.number.length) : item.text);
    writeSeparator(channel, item.separator);
  }
}

void Statement::printOn(OutputChannel& channel) const { printItems(channel); }

Statement::Layout Statement::layOut(unsigned width, unsigned column, std::string& out) const {
  LineBuffer line(width, column, out);
  printItems(line);
  return line.layout();
}

void ScreenChannel::writeText(std::string_view text) {
  host_.writeOut(text);
  column_ += static_cast<unsigned>(text.size());
  lineText_ += text;
}

void ScreenChannel::writeLineEnd() {
  host_.writeOut("\r\n");
  column_ = 0;
  lineText_.clear();
}

void ScreenChannel::writeLines(std::string_view lines) {
  host_.writeOut(lines);
  column_ = 0;
  lineText_.clear();
}

void ScreenChannel::print(const Statement& statement) { print(std::span(&statement, 1)); }

void ScreenChannel::print(std::span<const Statement> statements) {
  laidOut_.clear();
  std::size_t lineStart = std::string::npos;
  for (const Statement& statement : statements) {
    // Each statement starts at the column where the one before ended, and its bytes are appended
    // to the same laidOut_.
    const Statement::Layout layout = statement.layOut(lineWidth(), column_, laidOut_);
    column_ = layout.column;
    if (layout.lineStart != std::string::npos) lineStart = layout.lineStart;  // where in laidOut_
  }
  host_.writeOut(laidOut_);
  if (lineStart == std::string::npos) {
    lineText_ += laidOut_;
  } else {
    // The text after the last line end replaces the old line: for "AB", CR LF, "C" the start is 4
    // and lineText_ becomes "C".
    lineText_.assign(laidOut_, lineStart);
  }
}

}  // namespace veskar
