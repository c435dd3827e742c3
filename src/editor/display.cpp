// SPDX-License-Identifier: MIT
#include "editor/display.h"

#include <algorithm>

#include "editor/cp437.h"
#include "host/utf8.h"

namespace veskar {
namespace {

void appendCsi(std::string& out, std::size_t n, char final) {
  out += "\x1b[";
  out += std::to_string(n);
  out += final;
}

void appendGlyph(std::string& out, unsigned char code, bool utf8) {
  if (code >= 32 && code < 127) {
    out += static_cast<char>(code);
  } else if (utf8) {
    appendUtf8(out, cp437CodePoint(code));
  } else {
    out += code < 32 || code == 127 ? '?' : static_cast<char>(code);
  }
}

}  // namespace

LineDisplay::LineDisplay(unsigned width, std::size_t start, DisplayStyle style, std::string_view prefix)
    : width_(std::max(width, 1u)),
      start_(start),
      style_(style),
      at_(start),
      // The prompt, written by the program, ended in the last column.
      pendingWrap_(start > 0 && start % width_ == 0),
      prefix_(prefix),
      bottom_(start / width_ - (pendingWrap_ ? 1 : 0)) {}

std::string LineDisplay::open() {
  std::string out;
  if (style_.dumb) return out;
  showShape(out, false);
  out += kShowCursor;
  moveTo(out, start_);
  return out;
}

std::string LineDisplay::update(const EditLine& line, unsigned bells) {
  std::string out(bells, '\a');
  if (style_.dumb) {
    dumbUpdate(out, line);
    return out;
  }
  if (line.insertMode != insertShown_) showShape(out, line.insertMode);
  drawText(out, line);
  moveTo(out, start_ + line.cursor);
  return out;
}

std::string LineDisplay::close() { return style_.dumb ? std::string() : std::string(kHideCursor); }

namespace {

// What this resize did, from where the cursor now stands: only a rewrap
// moves it to its place in the rewrapped text, while a terminal that keeps
// its rows and one that takes it to its line's first row both clamp its
// column. Where the column fits both, the kind known decides.
Reflow reflowShown(std::optional<unsigned> column, std::size_t rewrapped, std::size_t clamped, Reflow known) {
  if (!column) return known;
  const bool rewrapFits = *column == rewrapped;
  const bool clampFits = *column == clamped;
  if (rewrapFits && !clampFits) return Reflow::rewraps;
  if (clampFits && !rewrapFits) return known == Reflow::rewraps ? Reflow::unknown : known;
  if (rewrapFits) return known;
  return Reflow::unknown;
}

}  // namespace

std::string LineDisplay::resize(unsigned width, const EditLine& line, std::optional<unsigned> column,
                                std::string_view prefix, Reflow& reflow) {
  if (style_.dumb) {
    width_ = std::max(width, 1u);
    return {};
  }
  // The cursor never rests in the pending-wrap state, so at_ is a cell of
  // its row on either kind of terminal.
  const std::size_t oldWidth = width_;
  width_ = std::max(width, 1u);
  const Reflow shown =
      reflowShown(column, at_ % width_ + 1, std::min(at_ % oldWidth, std::size_t{width_} - 1) + 1, reflow);
  if (reflow == Reflow::unknown && shown == Reflow::rewraps) reflow = shown;
  std::string out;
  switch (shown) {
    case Reflow::rewraps:
      fromFirstRow(out, width_, prefix, line);
      break;
    case Reflow::keepsRows:
      fromFirstRow(out, oldWidth, prefix, line);
      break;
    case Reflow::toLineStart:
    case Reflow::unknown:
      // Where the cursor's row is the line's first one, or where nothing
      // tells which row is, the line is drawn from the cursor's row: at worst
      // a stale copy of the prompt's first rows stays above it, where going
      // up by a guess could erase rows of earlier output.
      out += "\r\x1b[J";
      drawAfresh(out, prefix, line);
      break;
  }
  return out;
}

std::string LineDisplay::repaint(std::string_view prefix, const EditLine& line,
                                 std::optional<unsigned> column) {
  std::string out;
  if (style_.dumb) {
    // A fresh screen line: nothing of the line stands there.
    prefix_ = prefix;
    shown_.clear();
    dumbRewrite(out, line);
    return out;
  }
  if (column && at_ % width_ != 0 && *column == at_ % width_ + 1) {
    fromFirstRow(out, width_, prefix, line);
  } else {
    out += '\r';
    drawAfresh(out, prefix, line);
  }
  return out;
}

// The cursor's rows laid out at layout columns: up to the first row of the
// screen line, the screen cleared from there, and the whole prompt and the
// line drawn again, wrapped by the terminal itself at its width: a terminal
// that rewraps then joins them again when it widens. Where the prompt is not
// all known (a copy of standard output shows it), from the line's first row,
// after the part of prefix on that row.
void LineDisplay::fromFirstRow(std::string& out, std::size_t layout, std::string_view prefix,
                               const EditLine& line) {
  const bool wholePrompt = prefix.size() == start_;
  const std::size_t rowsUp = at_ / layout - (wholePrompt ? 0 : start_ / layout);
  if (rowsUp > 0) appendCsi(out, rowsUp, 'A');
  out += "\r\x1b[J";
  const std::size_t tail = wholePrompt ? start_ : std::min(start_ % layout, prefix.size());
  drawAfresh(out, prefix.substr(prefix.size() - tail), line);
}

// From column 1 of the cursor's row: prefix, the line, the cursor.
void LineDisplay::drawAfresh(std::string& out, std::string_view prefix, const EditLine& line) {
  at_ = 0;
  bottom_ = 0;
  pendingWrap_ = false;
  for (char c : prefix) put(out, static_cast<unsigned char>(c));
  start_ = prefix.size();
  prompt_ = prefix;
  shown_.clear();
  drawText(out, line);
  showShape(out, line.insertMode);
  out += kShowCursor;
  moveTo(out, start_ + line.cursor);
}

// The part from the first changed character to the end is written again, and
// the cells that the text no longer covers are blanked.
void LineDisplay::drawText(std::string& out, const EditLine& line) {
  const std::string& text = line.text;
  const std::size_t common = std::min(text.size(), shown_.size());
  const std::size_t from = static_cast<std::size_t>(
      std::mismatch(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(common), shown_.begin()).first -
      text.begin());
  if (from == std::max(text.size(), shown_.size())) return;
  moveTo(out, start_ + from);
  for (std::size_t i = from; i < text.size(); ++i) put(out, static_cast<unsigned char>(text[i]));
  for (std::size_t i = std::max(from, text.size()); i < shown_.size(); ++i) put(out, ' ');
  shown_ = text;
}

void LineDisplay::put(std::string& out, unsigned char code) {
  appendGlyph(out, code, style_.utf8);
  bottom_ = std::max(bottom_, at_ / width_);
  ++at_;
  pendingWrap_ = at_ % width_ == 0;
}

// Writing the cell the cursor is to stand on again (the text's character, or
// a blank past its end) takes the terminal onto the next row, as a soft wrap
// that a rewrapping terminal keeps; one column back is then that cell.
void LineDisplay::leavePendingWrap(std::string& out) {
  if (!pendingWrap_) return;
  const std::size_t index = at_ - start_;
  appendGlyph(out, index < shown_.size() ? static_cast<unsigned char>(shown_[index]) : ' ', style_.utf8);
  bottom_ = std::max(bottom_, at_ / width_);
  out += "\x1b[1D";
  pendingWrap_ = false;
}

void LineDisplay::moveTo(std::string& out, std::size_t target) {
  if (pendingWrap_) {
    if (target == at_) {
      leavePendingWrap(out);
      return;
    }
    // CR leaves the pending wrap for column 1 of the row still holding the cursor.
    out += '\r';
    at_ = (at_ / width_ - 1) * width_;
    pendingWrap_ = false;
  }
  const std::size_t row = at_ / width_;
  const std::size_t targetRow = target / width_;
  std::size_t column = at_ % width_;
  const std::size_t top = topVisibleRow();
  if (targetRow < top) {
    // Above the screen's top: the screen is scrolled down a row at a time
    // (reverse index on the top row), and each row brought in drawn again.
    if (row > top) appendCsi(out, row - top, 'A');
    for (std::size_t r = top; r-- > targetRow;) {
      out += "\x1bM\r";
      --bottom_;
      at_ = r * width_;
      if (drawRow(out, r)) out += '\r';
      pendingWrap_ = false;
    }
    column = 0;
  } else if (targetRow < row) {
    appendCsi(out, row - targetRow, 'A');
  } else if (targetRow > row) {
    // CR first: the same whether or not the terminal adds a CR to each LF.
    out += '\r';
    for (std::size_t r = row + 1; r <= targetRow; ++r) {
      out += '\n';
      if (r <= bottom_) continue;
      // Below the screen's bottom: the screen scrolls up, and a row that had
      // been scrolled off with text on it comes back blank.
      bottom_ = r;
      at_ = r * width_;
      if (drawRow(out, r)) out += '\r';
      pendingWrap_ = false;
    }
    column = 0;
  }
  const std::size_t targetColumn = target % width_;
  if (targetColumn != column) {
    if (targetColumn == 0) {
      out += '\r';
    } else if (targetColumn < column) {
      appendCsi(out, column - targetColumn, 'D');
    } else {
      appendCsi(out, targetColumn - column, 'C');
    }
  }
  at_ = target;
}

// Typing at the end and Backspace there are shown in place; anything else is
// a rewrite.
void LineDisplay::dumbUpdate(std::string& out, const EditLine& line) {
  const std::string& text = line.text;
  const bool atEnd = cursorAt_ == shown_.size() && line.cursor == text.size();
  if (text == shown_ && line.cursor == cursorAt_) return;
  if (atEnd && text.size() > shown_.size() && text.starts_with(shown_)) {
    for (std::size_t i = shown_.size(); i < text.size(); ++i) {
      appendGlyph(out, static_cast<unsigned char>(text[i]), style_.utf8);
    }
  } else if (atEnd && text.size() + 1 == shown_.size() && shown_.starts_with(text)) {
    out += "\b \b";
  } else {
    dumbRewrite(out, line);
    return;
  }
  shown_ = text;
  cursorAt_ = line.cursor;
}

void LineDisplay::dumbRewrite(std::string& out, const EditLine& line) {
  const std::string& text = line.text;
  out += '\r';
  out += prefix_;
  for (char c : text) appendGlyph(out, static_cast<unsigned char>(c), style_.utf8);
  if (shown_.size() > text.size()) out.append(shown_.size() - text.size(), ' ');
  if (line.cursor < std::max(text.size(), shown_.size())) {
    out += '\r';
    out += prefix_;
    for (std::size_t i = 0; i < line.cursor; ++i)
      appendGlyph(out, static_cast<unsigned char>(text[i]), style_.utf8);
  }
  shown_ = text;
  cursorAt_ = line.cursor;
}

std::size_t LineDisplay::topVisibleRow() const {
  const std::size_t first = start_ / width_;
  if (height_ == 0 || bottom_ + 1 < height_) return first;
  return std::max(first, bottom_ + 1 - height_);
}

// The cells of row r, the prompt's and the text's, from the cursor at the
// row's column 1; whether there were any.
bool LineDisplay::drawRow(std::string& out, std::size_t r) {
  const std::size_t tail = r == start_ / width_ ? std::min(start_ % width_, prompt_.size()) : 0;
  const std::size_t from = std::max(start_ - tail, r * width_);
  const std::size_t to = std::min((r + 1) * width_, start_ + shown_.size());
  if (from >= to) return false;
  if (from % width_ != 0) appendCsi(out, from % width_, 'C');
  at_ = from;
  for (std::size_t i = from; i < to; ++i) {
    put(out,
        static_cast<unsigned char>(i < start_ ? prompt_[prompt_.size() - (start_ - i)] : shown_[i - start_]));
  }
  return true;
}

void LineDisplay::setHeight(unsigned rows, std::string_view prompt) {
  height_ = rows;
  prompt_ = prompt;
}

void LineDisplay::showShape(std::string& out, bool insertMode) {
  switch (style_.cursor) {
    case CursorStyle::linuxConsole:
      out += insertMode ? "\x1b[?4c" : "\x1b[?2c";
      break;
    case CursorStyle::xterm:
      out += insertMode ? "\x1b[1 q" : "\x1b[3 q";
      break;
    case CursorStyle::terminalsOwn:
      break;
  }
  insertShown_ = insertMode;
}

}  // namespace veskar
