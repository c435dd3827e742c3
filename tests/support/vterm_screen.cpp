// SPDX-License-Identifier: MIT
#include "support/vterm_screen.h"

#include <vterm.h>

#include <cstring>

#include "editor/cp437.h"
#include "host/utf8.h"

namespace veskar::test {
namespace {

// user is the VtermScreen registered with the callbacks in the constructor.
VtermScreen& self(void* user) { return *static_cast<VtermScreen*>(user); }

int onProp(VTermProp prop, VTermValue* value, void* user) {
  VtermScreen& s = self(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    // Counts only the change from hidden to visible, so it must come before the assignment below.
    // Showing a cursor that is already visible adds nothing.
    if (value->boolean && !s.cursorVisible) ++s.cursorShown;
    s.cursorVisible = value->boolean != 0;
  }
  if (prop == VTERM_PROP_CURSORSHAPE) {
    s.cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::underline
                    : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                       : CursorShape::block;
  }
  // Nonzero tells libvterm that the callback handled the event.
  return 1;
}

int onBell(void* user) {
  ++self(user).bells;
  return 1;
}

// Only the number of lines is kept, not their cells, so there is no scrollback to read.
int onPushLine(int, const VTermScreenCell*, void* user) {
  ++self(user).scrolled;
  return 1;
}

const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks cb;
  // Callbacks not set below stay null, and libvterm skips those.
  std::memset(&cb, 0, sizeof cb);
  cb.settermprop = onProp;
  cb.bell = onBell;
  cb.sb_pushline = onPushLine;
  return cb;
}();

void onOutput(const char* bytes, std::size_t length, void* user) {
  VtermScreen& s = self(user);
  const std::string_view reply(bytes, length);
  // A cursor position report ends in R, as in ESC [ 5 ; 10 R.
  if (reply.ends_with('R')) ++s.cursorReports;
  s.replies.append(reply);
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols, std::string_view bytes)
    : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps both pointers: the table therefore has static lifetime, and the object must
  // stay at its address, which the deleted copies ensure.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The screen has to be reset before the first bytes are fed.
  vterm_screen_reset(screen_, 1);
  feed(bytes);
}

// This frees the screen as well, which belongs to the VTerm.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

// The callbacks run inside this call, so counters and replies are up to date when it returns. A
// sequence split between two calls is carried on.
void VtermScreen::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

std::string VtermScreen::takeReplies() {
  std::string out;
  out.swap(replies);
  return out;
}

void VtermScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

std::string VtermScreen::cells(int r) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    // A cell never written holds 0; a blank in its place keeps later columns aligned. Only a
    // cell's first code point is taken, so combining marks are left out.
    if (cell.chars[0] == 0) {
      out += ' ';
    } else {
      appendUtf8(out, cell.chars[0]);
    }
  }
  return out;
}

std::string VtermScreen::row(int r) const {
  std::string out = cells(r);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string VtermScreen::dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    // The bars show where the trimmed text ends.
    out += '|';
    out += row(r);
    out += "|\n";
  }
  return out;
}

int VtermScreen::cursorRow() const {
  VTermPos pos;
  // Positions count from 0, unlike those in the terminal's own reports.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermScreen::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

}  // namespace veskar::test
