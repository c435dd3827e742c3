// SPDX-License-Identifier: MIT
// A terminal emulator in the test process (libvterm): bytes in, screen
// cells, cursor, bells and cursor shape out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace veskar::test {

enum class CursorShape { block, underline, bar };

class VtermScreen {
 public:
  VtermScreen(int rows, int cols, std::string_view bytes = {});
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // What the terminal has answered since the last call (a cursor position
  // report, for instance), for the program's side.
  std::string takeReplies();
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The row's text in UTF-8, trailing blanks removed.
  std::string row(int r) const;
  // The row's text with every cell (blanks kept), one character per cell.
  std::string cells(int r) const;
  // The whole screen, rows joined by '\n' (for failure messages).
  std::string dump() const;
  int cursorRow() const;
  int cursorCol() const;

  int bells = 0;
  int scrolled = 0;  // rows pushed off the top
  bool cursorVisible = true;
  int cursorShown = 0;  // times the cursor was made visible
  CursorShape cursorShape = CursorShape::block;
  int cursorReports = 0;  // cursor position requests answered

  std::string replies;  // not yet taken (takeReplies)

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
};

}  // namespace veskar::test
