// SPDX-License-Identifier: MIT
#include "console/print.h"

#include <algorithm>
#include <string>

#include "console/host.h"
#include "console/numtext.h"

namespace veskar {
namespace {

void writeItem(OutputChannel& channel, std::string_view text) {
  const long room = static_cast<long>(channel.lineWidth()) - static_cast<long>(channel.column());
  if (channel.column() != 0 && static_cast<long>(text.size()) > room) channel.writeLineEnd();
  channel.writeText(text);
}

void writeSeparator(OutputChannel& channel, PrintSeparator separator) {
  switch (separator) {
    case PrintSeparator::semicolon:
      return;
    case PrintSeparator::endOfStatement:
      channel.writeLineEnd();
      return;
  }
}

}  // namespace

void printString(OutputChannel& channel, std::string_view text, PrintSeparator separator) {
  writeItem(channel, text);
  writeSeparator(channel, separator);
}

void printNumber(OutputChannel& channel, Single value, PrintSeparator separator) {
  Statement().number(value, separator).printOn(channel);
}

Statement& Statement::text(std::string_view s, PrintSeparator sep) {
  items_.at(count_++) = Item{s, {}, 0, sep};
  return *this;
}

Statement& Statement::number(Single value, PrintSeparator sep) {
  Item& item = items_.at(count_++);
  const std::string text = formatNumber(value);
  std::copy(text.begin(), text.end(), item.number.begin());
  item.number[text.size()] = ' ';  // the trailing blank belongs to the item: the fit rule counts it
  item.numberLength = static_cast<std::uint8_t>(text.size() + 1);
  item.separator = sep;
  return *this;
}

Statement& Statement::end() {
  if (count_ == 0) text("");
  items_[count_ - 1].separator = PrintSeparator::endOfStatement;
  return *this;
}

void Statement::printOn(OutputChannel& channel) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const Item& item = items_[i];
    const std::string_view text =
        item.numberLength != 0 ? std::string_view(item.number.data(), item.numberLength) : item.text;
    printString(channel, text, item.separator);
  }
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

}  // namespace veskar
