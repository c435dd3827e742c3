// SPDX-License-Identifier: MIT
// veskar on Windows: the same program on the Windows console host.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/runtime.h"
#include "factoring/exit_status.h"
#include "factoring/program.h"
#include "factoring/usage.h"
#include "win32/console_windows.h"
#include "win32/host_win32.h"
#include "win32/printer_win32.h"

namespace {

// --help and --version: the text, or the failure of its write (as bytes:
// no text mode).
int writeInfo(std::string_view text, const veskar::StandardStreams& streams) {
  DWORD written = 0;
  // This value stands when the output is closed, as no write is then tried.
  int error = EBADF;
  if (!streams.outputClosed) {
    // The && makes WriteFile fill in written before it is compared, and a write counts as done
    // only if every byte went out. GetLastError comes straight after, before another system call
    // can replace its value.
    error = WriteFile(streams.out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size()
                ? 0
                : veskar::errnoForSystemError(GetLastError());
  }
  if (error == 0) return 0;
  const std::string line = veskar::outputLostLine(error);
  WriteFile(streams.err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return veskar::kOutputLostExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const veskar::StandardStreams streams = veskar::standardStreams();
  if (argc > 1) {
    // With argc 2 the option is the sole argument; "--version x" gives argc 3 and falls through to
    // the error line.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
      return writeInfo(veskar::usageText(veskar::kWindowsDefaultPrinter), streams);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return writeInfo(veskar::versionText(), streams);
    const std::string line = veskar::unexpectedArgumentLine(argc, argv);
    DWORD written = 0;
    // A failed write here changes nothing: the usage status is returned either way.
    WriteFile(streams.err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return veskar::kUsageExitStatus;
  }

  // Declared before host, which is built from it: locals are destroyed in reverse order, so
  // console outlives host.
  veskar::WindowsConsole console;
  veskar::Win32Host host(streams, console);
  veskar::Win32PrinterDevice printerDevice(
      veskar::printerSettingsFromEnvironment(veskar::kWindowsDefaultPrinter));
  return veskar::runVeskar(host, printerDevice);
}
