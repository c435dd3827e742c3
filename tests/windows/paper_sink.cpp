// SPDX-License-Identifier: MIT
// veskar_paper [--linger SECONDS] FILE: a printer command for the Windows
// tests, the "cat > FILE" of the Linux ones: standard input into FILE, byte
// for byte (no text mode), then, with --linger, SECONDS more before it ends
// (a spooler that outlives the run), when it writes FILE.done. Status 0 once
// every byte is written, 1 otherwise.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  DWORD linger = 0;
  if (argc == 4 && std::strcmp(argv[1], "--linger") == 0) {
    linger = static_cast<DWORD>(std::atoi(argv[2])) * 1000;
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) return 1;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out =
      CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    for (DWORD done = 0; done < n;) {
      DWORD written = 0;
      if (!WriteFile(out, buffer + done, n - done, &written, nullptr) || written == 0) return 1;
      done += written;
    }
  }
  const bool closed = CloseHandle(out) != 0;
  if (linger > 0) {
    Sleep(linger);
    const std::string done = std::string(argv[1]) + ".done";
    CloseHandle(
        CreateFileA(done.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  return closed ? 0 : 1;
}
