// SPDX-License-Identifier: MIT
#include "win32/console_windows.h"

#include <windows.h>

#include "win32/break_watch.h"

namespace veskar {
namespace {

// Console modes, as the system defines them (some older headers lack the
// last ones).
constexpr DWORD kProcessedInput = 0x0001;
constexpr DWORD kWindowInput = 0x0008;
constexpr DWORD kQuickEdit = 0x0040;
constexpr DWORD kExtendedFlags = 0x0080;
constexpr DWORD kProcessedOutput = 0x0001;
constexpr DWORD kWrapAtEol = 0x0002;
constexpr DWORD kVirtualTerminal = 0x0004;
constexpr DWORD kNoAutoReturn = 0x0008;
constexpr UINT kUtf8 = 65001;

// Read access is asked for on the screen buffer too, since its modes and cursor cannot be queried
// without it.
HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

bool valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

}  // namespace

WindowsConsole::WindowsConsole() : input_(openConsole(L"CONIN$")), output_(openConsole(L"CONOUT$")) {
  // Whether the screen processes terminal sequences (Windows 10 and later):
  // tried and taken back at once.
  DWORD mode = 0;
  if (valid(output_) && GetConsoleMode(output_, &mode)) {
    takesSequences_ = SetConsoleMode(output_, mode | kProcessedOutput | kVirtualTerminal) != 0;
    SetConsoleMode(output_, mode);
  }
}

WindowsConsole::~WindowsConsole() {
  giveBack();
  if (valid(input_)) CloseHandle(input_);
  if (valid(output_)) CloseHandle(output_);
}

// Waits on the input buffer and the break event together, looping until there is something to
// report. The deadline is fixed once, so events passed over do not lengthen the wait: with 100 ms
// asked and a mouse event after 30, the next wait is 70.
ConsoleEvent WindowsConsole::read(int milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    // Tested on every round before waiting, so a break goes ahead of keys already in the buffer.
    // Taking it also resets the event, which would otherwise end the next wait at once.
    if (breaks::take()) return {ConsoleEvent::Kind::breakKey, {}};
    DWORD wait = INFINITE;
    if (milliseconds >= 0) {
      const ULONGLONG now = GetTickCount64();
      wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    const HANDLE handles[] = {input_, static_cast<HANDLE>(breaks::event())};
    // Without an input buffer only the break event is waited on. It then has index 0, which is why
    // the input handle is tested below before the index.
    const DWORD ready =
        WaitForMultipleObjects(valid(input_) ? 2 : 1, valid(input_) ? handles : handles + 1, FALSE, wait);
    if (ready == WAIT_TIMEOUT) return {};
    if (!valid(input_) || ready == WAIT_OBJECT_0 + 1) continue;  // the break, taken above
    if (ready != WAIT_OBJECT_0) return {ConsoleEvent::Kind::ended, {}};
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &count)) return {ConsoleEvent::Kind::ended, {}};
    if (count == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return {ConsoleEvent::Kind::resized, {}};
    if (record.EventType != KEY_EVENT) continue;  // focus, menu and mouse events
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    ConsoleEvent event{ConsoleEvent::Kind::key, {}};
    event.key.down = k.bKeyDown != 0;
    event.key.virtualKey = k.wVirtualKeyCode;
    event.key.character = static_cast<char16_t>(k.uChar.UnicodeChar);
    event.key.controls = k.dwControlKeyState;
    event.key.repeat = k.wRepeatCount;
    return event;
  }
}

void WindowsConsole::discardInput() {
  if (valid(input_)) FlushConsoleInputBuffer(input_);
}

bool WindowsConsole::write(std::u16string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    // At most 16384 units go in one call: 40000 are sent as 16384, 16384 and 7232.
    const DWORD chunk = text.size() > 16384 ? 16384 : static_cast<DWORD>(text.size());
    if (!WriteConsoleW(output_, text.data(), chunk, &written, nullptr)) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) return false;
    } else if (written == 0) {
      // A call that succeeds without writing anything counts as a failure, or the loop might never
      // end.
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// Rows are counted in the window, not the whole buffer: with the window at buffer rows 100 to 129
// and the cursor at row 105, rows is 30 and cursorRow 5. All fields are 0 when the screen cannot
// be queried.
ConsoleScreen WindowsConsole::screen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!valid(output_) || !GetConsoleScreenBufferInfo(output_, &info)) return {};
  ConsoleScreen s;
  s.columns = static_cast<unsigned>(info.dwSize.X);
  s.rows = static_cast<unsigned>(info.srWindow.Bottom - info.srWindow.Top + 1);
  s.cursorColumn = static_cast<unsigned>(info.dwCursorPosition.X);
  s.cursorRow = static_cast<unsigned>(info.dwCursorPosition.Y - info.srWindow.Top);
  return s;
}

// The user shape is the size saved by takeForRun, or the present size when none was saved.
// Visibility stays as it was read.
void WindowsConsole::setCursorShape(CursorShape shape) {
  CONSOLE_CURSOR_INFO cursor;
  if (!valid(output_) || !GetConsoleCursorInfo(output_, &cursor)) return;
  // The size is the part of the cell the cursor fills, in percent.
  DWORD size = cursorSaved_ ? cursorSize_ : cursor.dwSize;
  if (shape == CursorShape::block) size = 100;
  if (shape == CursorShape::underline) size = 25;
  cursor.dwSize = size;
  SetConsoleCursorInfo(output_, &cursor);
}

void WindowsConsole::takeForRun(bool keyboard) {
  // A second call while held would save the run's own modes as the user's.
  if (held_) return;
  held_ = true;
  DWORD mode = 0;
  // Quick edit is the one bit kept from the user's mode, and the system honours it only together
  // with the extended flags bit. Without keyboard the input mode is neither changed nor marked as
  // saved.
  if (keyboard && valid(input_) && GetConsoleMode(input_, &mode)) {
    inputMode_ = mode;
    inputModeSaved_ = true;
    // No line editing, no echo, Ctrl-C a key; the window's size reported.
    SetConsoleMode(input_, (mode & kQuickEdit) | kExtendedFlags | kWindowInput);
  }
  if (valid(output_) && GetConsoleMode(output_, &mode)) {
    outputMode_ = mode;
    outputModeSaved_ = true;
    // No automatic return: a character written in the last column leaves
    // the cursor there until the next one, as a terminal's pending wrap
    // does, which the display counts on (wine's console wraps at once).
    if (takesSequences_)
      SetConsoleMode(output_, kProcessedOutput | kWrapAtEol | kVirtualTerminal | kNoAutoReturn);
  }
  CONSOLE_CURSOR_INFO cursor;
  if (valid(output_) && GetConsoleCursorInfo(output_, &cursor)) {
    cursorSize_ = cursor.dwSize;
    cursorVisible_ = cursor.bVisible != 0;
    cursorSaved_ = true;
  }
  // These calls return 0 on failure, and giveBack then leaves that code page alone.
  inputCodePage_ = GetConsoleCP();
  outputCodePage_ = GetConsoleOutputCP();
  SetConsoleCP(kUtf8);
  SetConsoleOutputCP(kUtf8);
}

// Restores only what takeForRun managed to save. Without a hold it does nothing, so the destructor
// may call it after an earlier giveBack.
void WindowsConsole::giveBack() {
  if (!held_) return;
  held_ = false;
  if (cursorSaved_) {
    CONSOLE_CURSOR_INFO cursor{cursorSize_, cursorVisible_ ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &cursor);
  }
  if (inputModeSaved_) SetConsoleMode(input_, inputMode_);
  if (outputModeSaved_) SetConsoleMode(output_, outputMode_);
  if (inputCodePage_ != 0) SetConsoleCP(inputCodePage_);
  if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
}

}  // namespace veskar
