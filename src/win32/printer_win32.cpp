// SPDX-License-Identifier: MIT
#include "win32/printer_win32.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace veskar {
namespace {

using std::chrono::milliseconds;

// cmd's exit status for a command it does not know.
constexpr DWORD kCmdNotFound = 9009;

// 0xFFFFFFFF is INFINITE to the wait functions, so a longer timeout is cut to one less. Without
// the cap the cast would also drop the high bits and could turn a very long timeout into a short
// one.
DWORD waitMilliseconds(milliseconds timeout) {
  return static_cast<DWORD>(std::min<long long>(timeout.count(), 0xFFFFFFFELL));
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CreateFileA and CreateNamedPipeA report failure as INVALID_HANDLE_VALUE, while an unopened
// member is null, so both count as no handle.
bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

void writeToStandardError(const std::string& text) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (valid(err)) WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

// The capitals and the dropped colon serve the comparison and the reserved path only: "lpt1:"
// gives "\\.\LPT1", while "LPT10" and "LPT0" fail the test and come back exactly as given.
std::string devicePath(const std::string& target, bool& reserved) {
  std::string name;
  for (const char c : target) name += upper(c);
  if (!name.empty() && name.back() == ':') name.pop_back();
  const bool numbered = name.size() == 4 && (name.starts_with("LPT") || name.starts_with("COM")) &&
                        name[3] >= '1' && name[3] <= '9';
  reserved = numbered || name == "PRN" || name == "AUX";
  return reserved ? "\\\\.\\" + name : target;
}

CommandStart commandStart(const std::string& command, const std::string& systemDirectory) {
  if (command.find_first_of("<>|&^%") == std::string::npos) return {"", command};
  return {systemDirectory + "\\cmd.exe", "cmd /s /c \"" + command + "\""};
}

PrinterCondition conditionForSystemError(unsigned long error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_OUT_OF_PAPER:
      return PrinterCondition::outOfPaper;
    case ERROR_NOT_READY:
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
      return PrinterCondition::notReady;
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return PrinterCondition::writeFault;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PrinterCondition::noSuchUnit;
    default:  // ERROR_BROKEN_PIPE and ERROR_NO_DATA (the command ended) among them
      return PrinterCondition::otherFailure;
  }
}

Win32PrinterDevice::Win32PrinterDevice(PrinterSettings settings) : settings_(std::move(settings)) {}

// Closing the process handle does not end the command; one that is still running goes on without
// us.
Win32PrinterDevice::~Win32PrinterDevice() {
  if (valid(handle_)) CloseHandle(handle_);
  if (valid(process_)) CloseHandle(process_);
  if (valid(event_)) CloseHandle(event_);
}

// A second call while the handle is open changes nothing, and a device that close() has shut is
// opened afresh. The event is manual-reset and kept across calls; it is made before either branch
// because writes to a device and to a command's pipe both wait on it.
bool Win32PrinterDevice::open() {
  if (valid(handle_)) return true;
  if (event_ == nullptr) event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event_ == nullptr) return false;
  const std::string& target = settings_.target;
  if (!target.empty() && target[0] == '|') return startCommand(target.substr(1));
  return openDevice();
}

bool Win32PrinterDevice::openDevice() {
  bool reserved = false;
  const std::string path = devicePath(settings_.target, reserved);
  // Overlapped: a printer that is off-line makes a write wait, and the wait
  // has its timeout.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (!valid(h)) return false;
  const DWORD type = GetFileType(h);
  // OPEN_EXISTING creates no file, but it does open one that is there, so an unreserved path that
  // turns out to be an ordinary file is refused here, before anything is written.
  if (!reserved && type != FILE_TYPE_CHAR) {
    CloseHandle(h);
    return false;
  }
  // A file behind a reserved name takes the bytes after what it holds.
  LARGE_INTEGER size{};
  // An overlapped write takes its position from the OVERLAPPED structure and not from a file
  // pointer, so appending means starting offset_ at the present size.
  if (type == FILE_TYPE_DISK && GetFileSizeEx(h, &size))
    offset_ = static_cast<unsigned long long>(size.QuadPart);
  handle_ = h;
  return true;
}

bool Win32PrinterDevice::startCommand(const std::string& command) {
  // The command's end of the pipe is inherited; ours is overlapped, so
  // that a write can wait with its timeout.
  static long serial = 0;
  // The process id keeps two running programs apart, and the serial keeps apart the pipes of one
  // program.
  const std::string name =
      "\\\\.\\pipe\\veskar-printer-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  const HANDLE ours = CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 20, 0, 0, nullptr);
  if (!valid(ours)) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The client end can be opened as soon as the pipe instance exists, so no separate connect step
  // is needed. This takes the only instance the pipe allows.
  const HANDLE theirs =
      CreateFileA(name.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!valid(theirs)) {
    CloseHandle(ours);
    return false;
  }
  // Its standard output and error are veskar's standard error (what it
  // prints goes beside the dialogue, never into the transcript), as a copy
  // it can inherit; it inherits nothing else, so that no handle of ours (a
  // pipe of standard output) stays open in a command that outlives the run.
  HANDLE err = nullptr;
  const HANDLE ownErr = GetStdHandle(STD_ERROR_HANDLE);
  if (valid(ownErr)) {
    DuplicateHandle(GetCurrentProcess(), ownErr, GetCurrentProcess(), &err, 0, TRUE, DUPLICATE_SAME_ACCESS);
  }
  // The attribute list refers to this array without copying it, so the array must live until the
  // list is deleted.
  HANDLE inherited[] = {theirs, err};
  SIZE_T listSize = 0;
  // This first call only asks for the size of the list; its failure is expected.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> list(listSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  // Without a copy of standard error only the first entry is counted, so no null handle gets into
  // the list.
  const bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
                      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                (valid(err) ? 2 : 1) * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = theirs;
  startup.StartupInfo.hStdOutput = valid(err) ? err : nullptr;
  startup.StartupInfo.hStdError = valid(err) ? err : nullptr;
  startup.lpAttributeList = listed ? attributes : nullptr;
  PROCESS_INFORMATION started{};
  char system[MAX_PATH] = "";
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  // On success the length leaves out the terminator; 0 means failure, and a value of at least the
  // buffer's size means that the path did not fit.
  CommandStart start = commandStart(command, length > 0 && length < sizeof system ? system : "");
  // Inheritance must be on (TRUE) for the handle list to work; the list then narrows it to the
  // entries named.
  const BOOL ok =
      listed && CreateProcessA(start.application.empty() ? nullptr : start.application.c_str(),
                               start.line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &startup.StartupInfo, &started);
  if (listed) DeleteProcThreadAttributeList(attributes);
  if (valid(err)) CloseHandle(err);
  // Our copy of the reading end has to go: while it was open, a write after the command's exit
  // would not fail with a broken pipe.
  CloseHandle(theirs);
  if (!ok) {
    CloseHandle(ours);
    return false;
  }
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  handle_ = ours;
  return true;
}

// After the command's end has been judged nothing more is sent, and each later write gets a
// failure at once instead of waiting again.
PrinterCondition Win32PrinterDevice::write(std::string_view bytes) {
  if (!valid(handle_)) return PrinterCondition::refused;
  if (judged_) return end_ == PrinterCondition::noSuchUnit ? end_ : PrinterCondition::otherFailure;
  const PrinterCondition condition = valid(process_) ? writePipe(bytes) : writeDevice(bytes);
  return condition;
}

// Every byte, each write waiting at most the timeout.
PrinterCondition Win32PrinterDevice::writeDevice(std::string_view bytes) {
  while (!bytes.empty()) {
    // The 64-bit position goes in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1. A
    // pipe ignores both.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset_);
    at.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
    at.hEvent = event_;
    ResetEvent(event_);
    // At most 1 MiB goes in one request, and each request has the whole timeout to itself, so a
    // long text may take longer than one timeout.
    const DWORD chunk = bytes.size() > (1U << 20) ? (1U << 20) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), chunk, nullptr, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) return conditionForSystemError(error);
      if (WaitForSingleObject(event_, waitMilliseconds(settings_.timeout)) != WAIT_OBJECT_0) {
        // Cancelling only asks for the end of the request. The system may use `at` and the
        // caller's bytes until it is over, so the blocking call must come before the return.
        CancelIo(handle_);
        GetOverlappedResult(handle_, &at, &written, TRUE);
        return PrinterCondition::notReady;
      }
    }
    // A write that finished at once also comes through here, as this call is what supplies the
    // byte count.
    if (!GetOverlappedResult(handle_, &at, &written, TRUE)) return conditionForSystemError(GetLastError());
    // A success that took no bytes would otherwise repeat this loop for ever.
    if (written == 0) return PrinterCondition::writeFault;
    offset_ += written;
    bytes.remove_prefix(written);
  }
  return PrinterCondition::done;
}

PrinterCondition Win32PrinterDevice::writePipe(std::string_view bytes) {
  const PrinterCondition condition = writeDevice(bytes);
  if (condition == PrinterCondition::done || condition == PrinterCondition::notReady) return condition;
  // The command has closed its input: its end says whether it could be
  // run at all; this statement never reached it.
  return judgeCommand(false) == PrinterCondition::noSuchUnit ? PrinterCondition::noSuchUnit
                                                             : PrinterCondition::otherFailure;
}

// A command's pipe stays open, because closing it would tell the command that its input has ended;
// finish() does that.
void Win32PrinterDevice::close() {
  if (!valid(handle_) || valid(process_)) return;
  CloseHandle(handle_);
  handle_ = nullptr;
}

// A timeout leaves judged_ unset, so a later call waits again; once the process has ended, the
// verdict is kept. With inputTaken false, even exit status 0 counts as otherFailure.
PrinterCondition Win32PrinterDevice::judgeCommand(bool inputTaken) {
  if (judged_) return end_;
  const DWORD waited = WaitForSingleObject(process_, waitMilliseconds(settings_.timeout));
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0) {
    end_ = PrinterCondition::notReady;
    return end_;  // still running: judged again at the end
  }
  judged_ = true;
  GetExitCodeProcess(process_, &code);
  if (code == kCmdNotFound) {
    end_ = PrinterCondition::noSuchUnit;
  } else if (code != 0 || !inputTaken) {
    end_ = PrinterCondition::otherFailure;
  } else {
    end_ = PrinterCondition::done;
  }
  endCode_ = code;
  return end_;
}

PrinterCondition Win32PrinterDevice::finish() {
  if (!hasJob()) return PrinterCondition::done;
  finished_ = true;
  // The end of its input: the command has the whole job.
  if (valid(handle_)) {
    // This must precede the wait in judgeCommand(): a command that reads to the end of its input
    // would not exit while the pipe was open.
    CloseHandle(handle_);
    handle_ = nullptr;
  }
  // Taken before judgeCommand() can set judged_, so that it tells a failure met during an earlier
  // write from one found now.
  const bool hadFailed = judged_;
  const PrinterCondition condition = hadFailed ? end_ : judgeCommand(true);
  if (condition != PrinterCondition::done) {
    std::string what = !judged_
                           ? "is still running after " + std::to_string(settings_.timeout.count() / 1000) +
                                 " s and is left running"
                           : "exited with status " + std::to_string(endCode_);
    if (judged_ && endCode_ == kCmdNotFound) what += " (not found)";
    if (hadFailed && endCode_ == 0) what = "stopped reading its input and exited with status 0";
    // A job exists only if open() saw a leading '|', so there is a first character to drop.
    writeToStandardError("veskar: printer command \"" + settings_.target.substr(1) + "\" " + what +
                         "; the printout may be lost\n");
  }
  return condition;
}

}  // namespace veskar
