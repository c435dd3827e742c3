// SPDX-License-Identifier: MIT
// The process's console: its input buffer (CONIN$) and screen buffer
// (CONOUT$), opened by name so that either works whatever the standard
// handles are redirected to.
#pragma once

#include <cstdint>

#include "win32/console_api.h"

namespace veskar {

class WindowsConsole final : public ConsoleApi {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  ConsoleEvent read(int milliseconds) override;
  void discardInput() override;
  bool write(std::u16string_view text) override;
  ConsoleScreen screen() override;
  void setCursorShape(CursorShape shape) override;
  bool takesSequences() const override { return takesSequences_; }
  void takeForRun(bool keyboard) override;
  void giveBack() override;

 private:
  void* input_;   // HANDLE; INVALID_HANDLE_VALUE where there is none
  void* output_;  // HANDLE
  bool takesSequences_ = false;
  bool held_ = false;
  std::uint32_t inputMode_ = 0;
  std::uint32_t outputMode_ = 0;
  bool inputModeSaved_ = false;
  bool outputModeSaved_ = false;
  unsigned inputCodePage_ = 0;
  unsigned outputCodePage_ = 0;
  std::uint32_t cursorSize_ = 0;
  bool cursorVisible_ = true;
  bool cursorSaved_ = false;
};

}  // namespace veskar
