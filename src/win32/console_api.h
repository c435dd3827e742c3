// SPDX-License-Identifier: MIT
// The Windows console as the host uses it: its input events, its screen and
// the run's hold on its modes and code pages. The real one
// (console_windows.h) makes the console calls; the tests put a scripted
// console behind the same interface.
#pragma once

#include <cstdint>
#include <string_view>

namespace veskar {

// A key event as the console reports it (KEY_EVENT_RECORD).
struct ConsoleKey {
  bool down = true;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;      // UTF-16 unit; 0 for a key without one
  std::uint32_t controls = 0;  // the console's control key state bits
  std::uint16_t repeat = 1;
};

// The console's control key state bits, as the console defines them.
namespace controls {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;
}  // namespace controls

struct ConsoleEvent {
  enum class Kind : std::uint8_t {
    key,
    resized,   // the screen buffer's size changed
    breakKey,  // Ctrl-Break (or Ctrl-C where it came as a signal)
    timeout,   // nothing within the time waited
    ended,     // the console can no longer be read
  };
  Kind kind = Kind::timeout;
  ConsoleKey key;
};

// The screen: the buffer's width (where rows wrap), the window's rows, and
// the cursor's cell counted from the window's top row, from 0.
struct ConsoleScreen {
  unsigned columns = 0;
  unsigned rows = 0;
  unsigned cursorColumn = 0;
  unsigned cursorRow = 0;
};

// The cursor's shape: the user's own, or the one of a line edited in
// insert mode (a block) or overwrite mode (an underline).
enum class CursorShape : std::uint8_t { user, block, underline };

class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;

  // The next event, waiting at most the given time (-1: without limit).
  virtual ConsoleEvent read(int milliseconds) = 0;
  // Drops the events waiting.
  virtual void discardInput() = 0;

  // Writes text at the cursor; false when the console could not be written.
  virtual bool write(std::u16string_view text) = 0;
  virtual ConsoleScreen screen() = 0;
  // Sets the cursor's shape through the console's own call, which every
  // console takes (wine's misreads some of the shape sequences).
  virtual void setCursorShape(CursorShape shape) = 0;
  // Whether the screen takes the terminal sequences of the display (cursor
  // movement, shapes, hiding): known before the run.
  virtual bool takesSequences() const = 0;

  // The run's hold: output processing the sequences, UTF-8 code pages, and
  // with keyboard (standard input is the console) input raw (no line
  // editing, no echo, Ctrl-C a key, the window's size reported; otherwise
  // Ctrl-C stays the console's break, as SIGINT stays a terminal's on Linux
  // when the input is redirected); giveBack restores every mode, code page
  // and the cursor as they were. Both may be called more than once.
  virtual void takeForRun(bool keyboard) = 0;
  virtual void giveBack() = 0;
};

}  // namespace veskar
