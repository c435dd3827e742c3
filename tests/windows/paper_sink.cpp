// SPDX-License-Identifier: MIT
// veskar_paper FILE: a printer command for the Windows tests, the "cat >
// FILE" of the Linux ones: standard input into FILE, byte for byte (no text
// mode). Status 0 once every byte is written, 1 otherwise.
#include <windows.h>

int main(int argc, char** argv) {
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
  return CloseHandle(out) ? 0 : 1;
}
