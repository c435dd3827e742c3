// SPDX-License-Identifier: MIT
#include "posix/pipe_writer.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "posix/signals.h"

namespace veskar {
namespace {

// A position's place in the ring stays right when the count wraps.
static_assert((PipeWriter::kHoldLimit & (PipeWriter::kHoldLimit - 1)) == 0);
static_assert(PipeWriter::kChunk <= PipeWriter::kHoldLimit);

void drain(int eventFd) {
  std::uint64_t count = 0;
  while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

PipeWriter::PipeWriter(int fd, std::chrono::milliseconds timeout)
    : fd_(fd), timeout_(timeout), ring_(std::make_unique_for_overwrite<char[]>(kHoldLimit)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  try {
    // Every signal blocked while the thread starts: it inherits the mask, so
    // the run's signals all reach the main thread, whose handlers and waits
    // expect them.
    const ScopedSignalMask blocked(SIG_SETMASK, allSignals());
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    ::close(wakeFd_);
    throw;
  }
}

PipeWriter::~PipeWriter() {
  stop();
  ::close(wakeFd_);
}

PipeWriter::Outcome PipeWriter::put(std::string_view bytes) {
  if (gone_.load()) return Outcome::readerGone;
  if (behind_.empty()) return hold(bytes);
  // What a timed-out put could not hold goes first.
  std::string pending = std::move(behind_);
  behind_.clear();
  pending.append(bytes);
  return hold(pending);
}

PipeWriter::Outcome PipeWriter::hold(std::string_view bytes) {
  for (;;) {
    const std::size_t head = head_.load();
    bytes.remove_prefix(copyIn(bytes, head));
    if (bytes.empty()) break;
    // A full ring: the statement waits for the command as its own write
    // would, the timeout counting from the last byte the command took.
    if (!waitForRoom(head)) {
      behind_.assign(bytes);
      return Outcome::timedOut;
    }
    if (gone_.load()) return Outcome::readerGone;
  }
  // Checked after the bytes are in (the thread marks the end before it
  // looks at what is held): a put that the thread did not count as dropped
  // fails here.
  return gone_.load() ? Outcome::readerGone : Outcome::done;
}

// As much of bytes as the ring has room for, given the thread's head.
std::size_t PipeWriter::copyIn(std::string_view bytes, std::size_t head) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t n = std::min(kHoldLimit - (tail - head), bytes.size());
  if (n == 0) return 0;
  const std::size_t at = tail % kHoldLimit;
  const std::size_t first = std::min(n, kHoldLimit - at);
  std::memcpy(ring_.get() + at, bytes.data(), first);
  std::memcpy(ring_.get(), bytes.data() + first, n - first);
  tail_.store(tail + n);
  wakeIfWaiting(tail + n);
  return n;
}

// Only a thread that sleeps, or gathers while a write's worth is held,
// needs a wake. (tail_ is stored before reader_ is read, and the thread
// stores reader_ before it reads tail_: one of them sees the other.)
void PipeWriter::wakeIfWaiting(std::size_t tail) {
  Reader seen = reader_.load();
  if (seen == Reader::busy) return;
  if (seen == Reader::gathering && tail - head_.load() < kChunk) return;
  if (reader_.compare_exchange_strong(seen, Reader::busy)) wake();
}

// False when the command took nothing for the timeout.
bool PipeWriter::waitForRoom(std::size_t headSeen) {
  std::unique_lock lock(mutex_);
  putWaits_.store(true);
  const bool moved =
      taken_.wait_for(lock, timeout_, [&] { return gone_.load() || head_.load() != headSeen; });
  putWaits_.store(false);
  return moved;
}

std::string PipeWriter::stop() {
  if (!thread_.joinable()) return {};
  stopping_.store(true);
  wake();
  thread_.join();
  if (gone_.load()) return {};
  const std::size_t head = head_.load();
  const std::size_t n = tail_.load() - head;
  const std::size_t at = head % kHoldLimit;
  const std::size_t first = std::min(n, kHoldLimit - at);
  std::string rest(ring_.get() + at, first);
  rest.append(ring_.get(), n - first);
  rest += behind_;
  behind_.clear();
  head_.store(head + n);
  return rest;
}

void PipeWriter::wake() {
  const std::uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void PipeWriter::markGone() {
  // Marked before what is held is looked at, so that a put holding bytes
  // meanwhile either is counted here or sees the end itself.
  gone_.store(true);
  dropped_.store(tail_.load() != head_.load());
  const std::lock_guard lock(mutex_);
  taken_.notify_all();
}

// As much of what is held as the pipe takes now, from the ring itself.
void PipeWriter::writeHeld() {
  std::size_t head = head_.load(std::memory_order_relaxed);
  for (;;) {
    const std::size_t held = tail_.load() - head;
    if (held == 0) return;
    const std::size_t n = std::min(held, kChunk);
    const std::size_t at = head % kHoldLimit;
    const std::size_t first = std::min(n, kHoldLimit - at);
    iovec parts[2] = {{ring_.get() + at, first}, {ring_.get(), n - first}};
    ssize_t written = 0;
    do {
      written = ::writev(fd_, parts, n > first ? 2 : 1);
    } while (written < 0 && errno == EINTR);
    if (written > 0) {
      head += static_cast<std::size_t>(written);
      head_.store(head);
      if (putWaits_.load()) {
        const std::lock_guard lock(mutex_);
        taken_.notify_one();
      }
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // EPIPE (the thread's SIGPIPE stays blocked, and goes with the thread),
    // or the pipe failing some other way: either way no byte gets through.
    markGone();
    return;
  }
}

void PipeWriter::run() {
  while (!stopping_.load()) {
    if (!gone_.load()) writeHeld();
    waitForWork();
  }
}

// With nothing held the wait is for a wake or the reader's end (POLLERR
// comes whatever the events asked); with bytes held, for room too.
void PipeWriter::waitForWork() {
  const bool gone = gone_.load();
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const bool waitsForRoom = !gone && tail_.load() != head;
  if (!gone && !waitsForRoom) {
    reader_.store(Reader::idle);
    if (tail_.load() != head) {
      // A put came meanwhile; a wake it sent is only a spare turn later.
      reader_.store(Reader::busy);
      return;
    }
  }
  pollfd watch[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>(waitsForRoom ? POLLOUT : 0), 0}};
  ::poll(watch, gone ? 1 : 2, -1);
  const bool woken = (watch[0].revents & POLLIN) != 0;
  if (woken) drain(wakeFd_);
  if (!gone && (watch[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    reader_.store(Reader::busy);
    markGone();
    return;
  }
  if (woken && !waitsForRoom && !gone) {
    // New bytes after an idle spell: let more statements come, unless a
    // write's worth or the stop comes first.
    reader_.store(Reader::gathering);
    if (tail_.load() - head < kChunk && !stopping_.load()) {
      pollfd gather{wakeFd_, POLLIN, 0};
      if (::poll(&gather, 1, static_cast<int>(kGather.count())) > 0) drain(wakeFd_);
    }
  }
  reader_.store(Reader::busy);
}

}  // namespace veskar
