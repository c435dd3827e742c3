// SPDX-License-Identifier: MIT
// The input of a printer command, handed on by a thread of its own.
//
// A system call costs about a microsecond, and a trace echoes hundreds of
// thousands of statements: a write of each would take longer than the run
// itself. So a statement is only copied into memory here, and the thread
// writes what has been held to the pipe, as much at once as the pipe takes.
// The statement's outcome is the one its own write would have had:
//   - the command has closed its input (the thread saw the pipe's reader go,
//     while waiting or by a write meeting EPIPE): readerGone, for every put
//     after that; the bytes held are dropped, as a pipe drops what its reader
//     never read;
//   - more than kHoldLimit bytes held and the command took none of them for
//     the timeout: timedOut, the pipe being full;
//   - otherwise done, the bytes on their way.
// Held bytes wait at most kGather before the thread writes them, so a line
// echoed before a prompt is with the command while the prompt waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace veskar {

class PipeWriter {
 public:
  static constexpr std::size_t kHoldLimit = std::size_t{1024} * 1024;
  static constexpr std::chrono::milliseconds kGather{2};

  enum class Outcome { done, readerGone, timedOut };

  // fd: the write end of the pipe, non-blocking; it stays the caller's, and
  // open until the writer is stopped. Throws std::system_error when the
  // thread cannot be started.
  PipeWriter(int fd, std::chrono::milliseconds timeout);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  Outcome put(std::string_view bytes);
  // Ends the thread; returns what it had not yet written (nothing once the
  // reader has gone), for the caller to write at the very end.
  std::string stop();
  bool readerGone();
  // Whether the reader went while bytes were still held for it.
  bool droppedBytes();

 private:
  void run();
  void writeHeld(std::unique_lock<std::mutex>& lock);
  // Put and not yet taken by the pipe.
  std::size_t unwritten() const { return held_.size() + (writing_.size() - written_); }
  void markGone();
  void wake();

  const int fd_;
  const std::chrono::milliseconds timeout_;
  int wakeFd_ = -1;  // an eventfd: new bytes after an idle spell, or the stop

  std::mutex mutex_;
  std::condition_variable taken_;  // the command took bytes, or has gone
  std::string held_;               // put, not yet taken over by the thread
  std::string writing_;            // taken over, written from written_ on (the thread's)
  std::size_t written_ = 0;
  std::uint64_t bytesTaken_ = 0;
  bool gone_ = false;
  bool dropped_ = false;
  bool idle_ = false;         // the thread waits with nothing held and needs a wake
  bool wakePending_ = false;  // a wake is on its way
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veskar
