// SPDX-License-Identifier: MIT
// The input of a printer command, handed on by a thread of its own.
//
// A system call costs about a microsecond, and a trace echoes hundreds of
// thousands of statements: a write of each would take longer than the run
// itself. So a statement is only copied into a ring of kHoldLimit bytes
// here, and the thread writes from the ring to the pipe in writes of kChunk
// (each wakes the command once), as far as the pipe takes them. The ring
// has one writer (the run) and one reader (the thread), each moving its own
// position, so a put takes no lock: a lock per statement, shared with a
// thread on another processor, cost more than the copy. Locks and wakes are
// only for the waits: the thread's when the ring is empty or holds less
// than a chunk, the run's when it is full.
// The statement's outcome is the one its own write would have had:
//   - the command has closed its input (the thread saw the pipe's reader go,
//     while waiting or by a write meeting EPIPE): readerGone, for every put
//     after that; the bytes held are dropped, as a pipe drops what its reader
//     never read;
//   - the ring full and the command took none of its bytes for the timeout:
//     timedOut, the pipe being full; the bytes not yet held are kept behind
//     the ring, for the next put or stop();
//   - otherwise done, the bytes on their way.
// Held bytes wait at most kGather before the thread writes them (less once
// kChunk are held), so a line echoed before a prompt is with the command
// while the prompt waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace veskar {

class PipeWriter {
 public:
  static constexpr std::size_t kHoldLimit = std::size_t{1024} * 1024;
  // The most one write hands the pipe: smaller writes give the ring's room
  // back to the run sooner.
  static constexpr std::size_t kChunk = std::size_t{128} * 1024;
  static constexpr std::chrono::milliseconds kGather{2};

  enum class Outcome { done, readerGone, timedOut };

  // fd: the write end of the pipe, non-blocking; it stays the caller's, and
  // open until the writer is stopped. Throws std::system_error when the
  // thread cannot be started.
  PipeWriter(int fd, std::chrono::milliseconds timeout);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // Called from one thread only (the run).
  Outcome put(std::string_view bytes);
  // The same where the ring takes all of bytes at once, so that nothing
  // waits; nothing, with nothing done, where it does not.
  std::optional<Outcome> putAtOnce(std::string_view bytes);
  // Ends the thread; returns what it had not yet written (nothing once the
  // reader has gone), for the caller to write at the very end.
  std::string stop();
  bool readerGone() const { return gone_.load(); }
  // Whether the reader went while bytes were still held for it (sure once
  // stopped).
  bool droppedBytes() const { return dropped_.load(); }

 private:
  // What the thread is doing, for the run to know when it needs a wake.
  enum class Reader : std::uint8_t { busy, idle, gathering };
  // Why the thread stopped writing.
  enum class Held { none, part, pipeFull, gone };

  Outcome hold(std::string_view bytes);
  std::size_t copyIn(std::string_view bytes, std::size_t head);
  void publish(std::size_t tail);
  void wakeIfWaiting(std::size_t tail);
  bool waitForRoom(std::size_t headSeen);
  void run();
  Held writeHeld();
  void waitFor(short events, int timeoutMs);
  void waitIdle();
  void gather();
  void markGone();
  void wake();

  const int fd_;
  const std::chrono::milliseconds timeout_;
  int wakeFd_ = -1;  // an eventfd: new bytes after an idle spell, or the stop
  const std::unique_ptr<char[]> ring_;

  // Bytes put and bytes the pipe took, counted from the start modulo the
  // size_t range (a multiple of the ring's size): the ring holds
  // [head_, tail_). tail_ moves only in put, head_ only in the thread (and
  // in stop, once it has ended).
  std::atomic<std::size_t> tail_{0};
  std::atomic<std::size_t> head_{0};
  std::atomic<Reader> reader_{Reader::busy};
  std::atomic<bool> gone_{false};
  std::atomic<bool> dropped_{false};
  std::atomic<bool> stopping_{false};
  std::string behind_;  // put, not yet in the ring after a timed-out put (the run's)

  // The thread's: held bytes before due_ are written without waiting for a
  // whole chunk; a gather ends at gatherEnd_.
  std::size_t due_ = 0;
  bool gathers_ = false;
  std::chrono::steady_clock::time_point gatherEnd_{};

  // The run's wait for room.
  std::mutex mutex_;
  std::condition_variable taken_;  // the command took bytes, or has gone
  std::atomic<bool> putWaits_{false};

  std::thread thread_;
};

}  // namespace veskar
