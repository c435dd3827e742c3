// SPDX-License-Identifier: MIT
#include "win32/break_watch.h"

#include <windows.h>

#include <atomic>

namespace veskar::breaks {
namespace {

std::atomic<bool> pending{false};
std::atomic<bool> reading{false};
HANDLE signalled = nullptr;
HANDLE mainThread = nullptr;  // whose waiting read a break cuts short

BOOL WINAPI onControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;  // closing: the default end
  // The flag is set before the event and the cancel, so that a reader woken by either finds the
  // break when it calls take.
  pending = true;
  SetEvent(signalled);
  if (reading && mainThread != nullptr) CancelSynchronousIo(mainThread);
  return TRUE;
}

}  // namespace

void start() {
  if (signalled == nullptr) signalled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (mainThread == nullptr) {
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the handler
    // needs this real duplicate to name the thread that first called start.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(onControl, TRUE);
}

void stop() { SetConsoleCtrlHandler(onControl, FALSE); }

void readMayWait(bool waiting) { reading = waiting; }

bool take() {
  // The exchange reads and clears in one step: two breaks before a take are reported as one.
  if (!pending.exchange(false)) return false;
  if (signalled != nullptr) ResetEvent(signalled);
  return true;
}

bool pendingNow() { return pending; }

void* event() {
  if (signalled == nullptr) signalled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return signalled;
}

}  // namespace veskar::breaks
