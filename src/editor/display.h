// SPDX-License-Identifier: MIT
// The line editor's display on a terminal: from the text and cursor of the
// line being edited to the bytes that show it, one string per redraw.
//
// The line starts right after the prompt, at an offset (the screen column)
// from the start of the screen line, and wraps at the terminal's right edge
// onto the next rows. The display keeps what it has drawn and where the
// terminal's cursor stands, including the pending-wrap state that a terminal
// enters after writing into its last column (the cursor still shows on that
// column; the next character goes to the next row). A cursor meant to stand
// just past the last column is always taken to column 1 of the next row.
//
// All moves are relative: rows up with CUU, rows down with CR and LF (LF
// scrolls at the bottom of the screen, so a line growing past it pushes the
// screen up), columns with CR, CUF and CUB.
//
// Every sequence this module sends:
//   CR, LF                 to column 1 of the row; one row down (same column)
//   BEL                    the bell
//   ESC [ n A              n rows up
//   ESC [ n C, ESC [ n D   n columns right, left
//   ESC [ J                to the end of the screen cleared (after a resize)
//   ESC M                  reverse index: on the top row, the screen down a row
//   ESC [ ? 25 h, ESC [ ? 25 l         show, hide the cursor
//   ESC [ 3 SP q, ESC [ 1 SP q         blinking underline (overwrite mode),
//                                      blinking block (insert mode)
//   ESC [ 0 SP q                       the terminal's own cursor shape
//   ESC [ ? 2 c, ESC [ ? 4 c, ESC [ ? 0 c   the same three shapes on the
//                                      Linux console (underline, lower half,
//                                      its default)
//   (rxvt-unicode: no shape at all; its own cursor stays)
//   the text: printable ASCII as it is; other codes as the console's symbol
//   for them in UTF-8 (or '?' for a control code on a terminal without UTF-8).
//
// A dumb terminal (TERM=dumb or no TERM: an editor's shell buffer, a plain
// printing terminal) gets none of the sequences above: a typed character at
// the end of the line is written, Backspace there is BS SP BS, and any other
// change rewrites the line after a CR (with the text before it on the screen
// line), blanks over what it no longer covers, then a CR and the line up to
// the cursor. The program does not wrap the line there: it counts on the
// terminal keeping the screen line one (as a shell buffer does).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "host/display_style.h"
#include "host/terminal_modes.h"

namespace veskar {

class LineDisplay {
 public:
  // width: the terminal's columns. start: the screen column where the line
  // begins, counted from the start of the screen line (it may pass the width
  // when the prompt itself wrapped). prefix: the text before the line on its
  // screen line, which a dumb terminal's rewrite writes again.
  LineDisplay(unsigned width, std::size_t start, DisplayStyle style, std::string_view prefix = {});

  // The cursor shown, in the overwrite shape, at the start of the line.
  std::string open();
  // Shows the line as it now is: bells first, then the changed part of the
  // text, freed cells blanked, and the cursor at its place and shape.
  std::string update(const EditLine& line, unsigned bells = 0);
  // The screen's rows, when known: a line taller than the screen is then
  // shown in part, the rows around the cursor, scrolled as it moves; prompt
  // (the text before the line on its screen line) is drawn again with the
  // line's first row when that comes back into view.
  void setHeight(unsigned rows, std::string_view prompt = {});
  // The cursor hidden where it stands (after Enter, a break or end of input).
  std::string close();
  // The terminal has a new width, and has changed its rows its own way
  // (host/terminal_modes.h). column: where the terminal reports the cursor
  // now (from 1; none without an answer). reflow: what earlier resizes or
  // the terminal's kind showed; a rewrap the column shows is learnt where
  // nothing was known. Where the rows are known (kept or rewrapped) the line
  // is drawn afresh from its first row, with prefix's part on that row
  // (prefix: the text before the line on its screen line); elsewhere from
  // the cursor's row, with the whole prefix, so that no row of earlier
  // output is ever erased.
  std::string resize(unsigned width, const EditLine& line, std::optional<unsigned> column,
                     std::string_view prefix, Reflow& reflow);
  // The program was continued: it may have been stopped, the screen written
  // over meanwhile. column: where the terminal reports the cursor now (from
  // 1; none without an answer). Found where it was left (not in column 1,
  // which a stop also leaves), the screen is taken as kept and the line is
  // drawn afresh from its first row, with prefix's part on that row; else
  // from column 1 of the cursor's row, after the whole prefix (the text
  // before the line on its screen line).
  std::string repaint(std::string_view prefix, const EditLine& line, std::optional<unsigned> column = {});

 private:
  void drawAfresh(std::string& out, std::string_view prefix, const EditLine& line);
  void fromFirstRow(std::string& out, std::size_t layout, std::string_view prefix, const EditLine& line);
  void moveTo(std::string& out, std::size_t target);
  std::size_t topVisibleRow() const;
  bool drawRow(std::string& out, std::size_t r);
  void put(std::string& out, unsigned char code);
  void leavePendingWrap(std::string& out);
  void drawText(std::string& out, const EditLine& line);
  void showShape(std::string& out, bool insertMode);
  void dumbUpdate(std::string& out, const EditLine& line);
  void dumbRewrite(std::string& out, const EditLine& line);

  unsigned width_;
  std::size_t start_;
  DisplayStyle style_;
  std::size_t at_;     // the terminal cursor: offset in the screen line
  bool pendingWrap_;   // at_ is a row start reached by writing the row's last cell
  std::string shown_;  // the text as it stands on the screen
  bool insertShown_ = false;
  std::string prefix_;        // dumb terminal: the text before the line
  std::size_t cursorAt_ = 0;  // dumb terminal: the text position under the cursor
  unsigned height_ = 0;       // the screen's rows; 0: not known
  std::string prompt_;
  // The row (at_ / width_) at the screen's bottom once the line has scrolled
  // the screen; before that the lowest row drawn on.
  std::size_t bottom_ = 0;
};

}  // namespace veskar
