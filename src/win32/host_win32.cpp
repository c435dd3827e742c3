// SPDX-License-Identifier: MIT
#include "win32/host_win32.h"

#include <windows.h>

#include <cerrno>
#include <string_view>

#include "win32/break_watch.h"

namespace veskar {
namespace {

constexpr unsigned kDefaultWidth = 80;
constexpr std::string_view kCursorQuestion = "\x1b[6n";

bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return valid(h) && GetConsoleMode(h, &mode) != 0;
}

// Writes every byte; the system's error code, else 0.
DWORD writeAllTo(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > (1U << 20) ? (1U << 20) : static_cast<DWORD>(bytes.size());
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
      // Cut short by a break that came as it began: the rest goes on.
      if (GetLastError() == ERROR_OPERATION_ABORTED) {
        bytes.remove_prefix(written);
        continue;
      }
      return GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int errnoForSystemError(unsigned long error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
}

StandardStreams standardStreams() {
  StandardStreams s;
  s.in = GetStdHandle(STD_INPUT_HANDLE);
  s.out = GetStdHandle(STD_OUTPUT_HANDLE);
  s.err = GetStdHandle(STD_ERROR_HANDLE);
  s.inputIsConsole = isConsole(s.in);
  s.outputIsConsole = isConsole(s.out);
  s.outputClosed = !valid(s.out);
  if (valid(s.in) && !s.inputIsConsole) {
    const DWORD type = GetFileType(s.in);
    s.inputIsPipe = type == FILE_TYPE_PIPE;
    // A character device that is no console: NUL, as far as input goes.
    s.inputIsFileOrNull = type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR;
  }
  if (!valid(s.in)) s.inputIsFileOrNull = true;
  return s;
}

Win32Host::Win32Host(const StandardStreams& streams, ConsoleApi& console)
    : streams_(streams), console_(console), promptsAwaited_(!streams.inputIsFileOrNull) {
  // The console is written in UTF-16 from the program's UTF-8, and asked
  // nothing about itself: the console API answers that.
  style_.utf8 = true;
  style_.cursor = CursorStyle::xterm;
  style_.dumb = usesConsole() && !console_.takesSequences();
}

Win32Host::~Win32Host() {
  endRun();
  writeBuffered();
}

void Win32Host::beginRun() {
  if (held_) return;
  held_ = true;
  breaks::start();
  if (usesConsole()) console_.takeForRun(streams_.inputIsConsole);
}

void Win32Host::endRun() {
  if (!held_) return;
  held_ = false;
  writeBuffered();
  if (usesConsole()) console_.giveBack();
  breaks::stop();
}

void Win32Host::setTerminalModes(const TerminalModes& modes) {
  style_.askModes = false;
  flushOut();
  if (!modes.set.empty()) writeScreen(modes.set);
}

void Win32Host::writeOut(std::string_view bytes) {
  out_.append(bytes);
  const bool lineOnConsole =
      !promptsAwaited_ && streams_.outputIsConsole && bytes.find('\n') != std::string_view::npos;
  if (out_.size() >= 1 << 16 || lineOnConsole) flushOut();
}

void Win32Host::flushBeforeRead() {
  if (promptsAwaited_) flushOut();
}

void Win32Host::flushOut() {
  if (const int error = writeBuffered(); error != 0) throw OutputLost{error};
}

int Win32Host::writeBuffered() {
  if (out_.empty() || outputLost_) {
    out_.clear();
    return 0;
  }
  int error = 0;
  if (streams_.outputClosed) {
    error = EBADF;
  } else if (streams_.outputIsConsole) {
    if (!writeScreen(out_)) error = EIO;
  } else if (const DWORD code = writeAllTo(streams_.out, out_); code != 0) {
    error = errnoForSystemError(code);
  }
  out_.clear();
  outputLost_ = error != 0;
  return error;
}

namespace {

// A sequence the host answers itself, not the console: where it starts in
// bytes and how long it is (npos where there is none).
struct HostSequence {
  std::size_t at = std::string_view::npos;
  std::size_t length = 0;
  bool cursorQuestion = false;
  int shape = 0;  // DECSCUSR's parameter
};

HostSequence nextHostSequence(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    if (bytes.substr(at).starts_with(kCursorQuestion)) return {at, kCursorQuestion.size(), true, 0};
    // CSI n SP q: the cursor's shape.
    std::size_t end = at + 2;
    int shape = 0;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' && end < at + 4) {
      shape = shape * 10 + (bytes[end] - '0');
      ++end;
    }
    if (bytes.substr(end).starts_with(" q")) return {at, end + 2 - at, false, shape};
  }
  return {};
}

CursorShape shapeOf(int parameter) {
  if (parameter == 0) return CursorShape::user;
  return parameter <= 2 ? CursorShape::block : CursorShape::underline;
}

}  // namespace

bool Win32Host::writeScreen(std::string_view bytes) {
  bool ok = true;
  for (;;) {
    const HostSequence next = nextHostSequence(bytes);
    ok = console_.write(screenText_.convert(bytes.substr(0, next.at))) && ok;
    if (next.at == std::string_view::npos) return ok;
    if (next.cursorQuestion) {
      // Answered as a terminal answers it, after the keys typed so far.
      const ConsoleScreen s = console_.screen();
      const std::string answer =
          "\x1b[" + std::to_string(s.cursorRow + 1) + ";" + std::to_string(s.cursorColumn + 1) + "R";
      for (const char c : answer) in_.push_back(HostEvent::byteRead(c));
    } else {
      console_.setCursorShape(shapeOf(next.shape));
    }
    bytes.remove_prefix(next.at + next.length);
  }
}

void Win32Host::writeEcho(std::string_view bytes) {
  if (streams_.outputIsConsole) {
    writeOut(bytes);
  } else if (streams_.inputIsConsole) {
    writeScreen(bytes);
  }
}

void Win32Host::writeError(std::string_view text) {
  flushOut();
  // A note that cannot be written is lost; the run's status says the rest.
  if (valid(streams_.err)) writeAllTo(streams_.err, text);
}

void Win32Host::fill(int milliseconds) {
  if (breaks::take()) {
    in_.push_back(HostEvent::of(HostEvent::Kind::ctrlBreak));
    return;
  }
  if (inEnded_) return;
  if (streams_.inputIsConsole) {
    fillFromConsole(milliseconds);
  } else {
    fillFromStream(milliseconds);
  }
}

void Win32Host::fillFromConsole(int milliseconds) {
  const ConsoleEvent event = console_.read(milliseconds);
  switch (event.kind) {
    case ConsoleEvent::Kind::key:
      for (const char c : keys_.bytesOf(event.key)) in_.push_back(HostEvent::byteRead(c));
      break;
    case ConsoleEvent::Kind::resized:
      in_.push_back(HostEvent::of(HostEvent::Kind::resized));
      break;
    case ConsoleEvent::Kind::breakKey:
      in_.push_back(HostEvent::of(HostEvent::Kind::ctrlBreak));
      break;
    case ConsoleEvent::Kind::ended:
      inEnded_ = true;
      break;
    case ConsoleEvent::Kind::timeout:
      break;
  }
}

void Win32Host::fillFromStream(int milliseconds) {
  const HANDLE in = streams_.in;
  if (!valid(in)) {
    inEnded_ = true;
    return;
  }
  if (streams_.inputIsPipe && milliseconds >= 0) {
    // A pipe cannot be waited on: it is looked at until the time is up.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) || available > 0) break;
      if (GetTickCount64() >= deadline) return;
      Sleep(1);
      if (breaks::take()) {
        in_.push_back(HostEvent::of(HostEvent::Kind::ctrlBreak));
        return;
      }
    }
  }
  char buffer[4096];
  DWORD n = 0;
  breaks::readMayWait(true);
  // A break that came before the read began is not missed by it.
  DWORD error = ERROR_OPERATION_ABORTED;
  if (!breaks::pendingNow()) error = ReadFile(in, buffer, sizeof buffer, &n, nullptr) ? 0 : GetLastError();
  breaks::readMayWait(false);
  if (error == ERROR_OPERATION_ABORTED) {
    if (breaks::take()) in_.push_back(HostEvent::of(HostEvent::Kind::ctrlBreak));
    return;
  }
  if (error != 0) {  // ERROR_BROKEN_PIPE among them: the writer has gone
    inEnded_ = true;
    return;
  }
  if (n == 0) {
    inEnded_ = true;
    return;
  }
  for (DWORD i = 0; i < n; ++i) in_.push_back(HostEvent::byteRead(buffer[i]));
}

HostEvent Win32Host::readIn() {
  for (;;) {
    if (!in_.empty()) {
      const HostEvent next = in_.front();
      in_.pop_front();
      return next;
    }
    if (inEnded_) return HostEvent::of(HostEvent::Kind::endOfInput);
    fill(-1);
  }
}

HostEvent Win32Host::readInWithin(int milliseconds) {
  if (in_.empty() && !inEnded_) fill(milliseconds);
  if (in_.empty()) {
    return HostEvent::of(inEnded_ ? HostEvent::Kind::endOfInput : HostEvent::Kind::timeout);
  }
  const HostEvent next = in_.front();
  in_.pop_front();
  return next;
}

bool Win32Host::inputPending() {
  if (streams_.inputIsConsole) {
    // The events waiting now, made into their bytes.
    for (;;) {
      const std::size_t before = in_.size();
      if (inEnded_) break;
      fillFromConsole(0);
      if (in_.size() == before) break;
    }
  } else if (in_.empty() && !inEnded_ && streams_.inputIsPipe) {
    DWORD available = 0;
    return !PeekNamedPipe(streams_.in, nullptr, 0, nullptr, &available, nullptr) || available > 0;
  } else if (in_.empty()) {
    return !inEnded_;
  }
  for (const HostEvent& e : in_) {
    if (e.kind == HostEvent::Kind::byte) return true;
  }
  return false;
}

void Win32Host::endInput() {
  in_.clear();
  inEnded_ = true;
}

unsigned Win32Host::terminalWidth() {
  if (!usesConsole()) return kDefaultWidth;
  const unsigned columns = console_.screen().columns;
  return columns > 0 ? columns : kDefaultWidth;
}

unsigned Win32Host::terminalRows() { return usesConsole() ? console_.screen().rows : 0; }

void Win32Host::discardPendingInput() {
  if (!streams_.inputIsConsole) return;
  // A break typed ahead goes with the keys (also the signal a console sent
  // beside the Ctrl-C key just read).
  breaks::take();
  in_.clear();
  console_.discardInput();
}

void Win32Host::pauseBriefly() { Sleep(250); }

}  // namespace veskar
