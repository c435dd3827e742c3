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
  if (const std::optional<Outcome> outcome = putAtOnce(bytes)) return *outcome;
  if (behind_.empty()) return hold(bytes);
  // What a timed-out put could not hold goes first.
  std::string pending = std::move(behind_);
  behind_.clear();
  pending.append(bytes);
  return hold(pending);
}

// Most statements fit in the ring before its end: one copy, written out
// here, since the calls of the general way cost as much as the copy.
std::optional<PipeWriter::Outcome> PipeWriter::putAtOnce(std::string_view bytes) {
  if (gone_.load()) return Outcome::readerGone;
  if (!behind_.empty()) return std::nullopt;
  const std::size_t head = head_.load(std::memory_order_acquire);
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t at = tail % kHoldLimit;
  if (bytes.size() > kHoldLimit - (tail - head) || bytes.size() > kHoldLimit - at) return std::nullopt;
  std::memcpy(ring_.get() + at, bytes.data(), bytes.size());
  publish(tail + bytes.size());
  return gone_.load() ? Outcome::readerGone : Outcome::done;
}

PipeWriter::Outcome PipeWriter::hold(std::string_view bytes) {
  for (;;) {
    const std::size_t head = head_.load(std::memory_order_acquire);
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
  // looks at what is held, both sequentially consistent): a put that the
  // thread did not count as dropped fails here.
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
  publish(tail + n);
  return n;
}

// The bytes up to tail are the thread's to write. Between storing its own
// position or state and reading the other side's, each side needs the
// order of a full fence (the thread stores reader_ and reads tail_, the run
// stores tail_ and reads reader_; so too gone_ and tail_): every access of
// that handshake is sequentially consistent, which ThreadSanitizer checks.
void PipeWriter::publish(std::size_t tail) {
  tail_.store(tail);
  wakeIfWaiting(tail);
}

// Only a thread that sleeps, or gathers while a write's worth is held,
// needs a wake. (tail_ is stored before reader_ is read, and the thread
// stores reader_ before it reads tail_: one of them sees the other. A hurry
// missed by a gathering thread ends with the gather.)
void PipeWriter::wakeIfWaiting(std::size_t tail) {
  Reader seen = reader_.load();
  if (seen == Reader::busy) return;
  if (seen == Reader::gathering && tail - head_.load(std::memory_order_relaxed) < kChunk) return;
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

// What is held, from the ring itself, as far as the pipe takes it: in
// writes of kChunk, each waking the command once; less than that only once
// it is due.
PipeWriter::Held PipeWriter::writeHeld() {
  std::size_t head = head_.load(std::memory_order_relaxed);
  for (;;) {
    const std::size_t held = tail_.load() - head;
    if (held == 0) return Held::none;
    // due_ behind head wraps to more than is held: nothing is due.
    const bool partDue = due_ - head <= held && due_ != head;
    if (held < kChunk && !partDue) return Held::part;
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
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Held::pipeFull;
    // EPIPE (the thread's SIGPIPE stays blocked, and goes with the thread),
    // or the pipe failing some other way: either way no byte gets through.
    markGone();
    return Held::gone;
  }
}

void PipeWriter::run() {
  while (!stopping_.load()) {
    switch (gone_.load() ? Held::gone : writeHeld()) {
      case Held::none:
        gathers_ = false;
        waitIdle();
        break;
      case Held::part:
        gather();
        break;
      case Held::pipeFull:
        waitFor(POLLOUT, -1);
        break;
      case Held::gone: {
        // Only the stop is left to wait for.
        pollfd stop{wakeFd_, POLLIN, 0};
        ::poll(&stop, 1, -1);
        drain(wakeFd_);
        break;
      }
    }
  }
}

// A wake, the pipe's events, or the time; the reader's end is seen on the
// way (POLLERR comes whatever the events asked).
void PipeWriter::waitFor(short events, int timeoutMs) {
  pollfd watch[2] = {{wakeFd_, POLLIN, 0}, {fd_, events, 0}};
  ::poll(watch, 2, timeoutMs);
  if ((watch[0].revents & POLLIN) != 0) drain(wakeFd_);
  reader_.store(Reader::busy);
  if ((watch[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) markGone();
}

// Nothing held: asleep until a put or the stop.
void PipeWriter::waitIdle() {
  reader_.store(Reader::idle);
  if (tail_.load() != head_.load(std::memory_order_relaxed)) {
    // A put came meanwhile; a wake it sent is only a spare turn later.
    reader_.store(Reader::busy);
    return;
  }
  waitFor(0, -1);
}

// Less than a write's worth held: more statements may come within kGather
// of the first wait; after that, what is held is due.
void PipeWriter::gather() {
  const auto now = std::chrono::steady_clock::now();
  if (!gathers_) {
    gathers_ = true;
    gatherEnd_ = now + kGather;
  }
  if (now >= gatherEnd_ || stopping_.load()) {
    due_ = tail_.load();
    gathers_ = false;
    return;
  }
  reader_.store(Reader::gathering);
  if (tail_.load() - head_.load(std::memory_order_relaxed) >= kChunk) {
    reader_.store(Reader::busy);
    return;
  }
  waitFor(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(gatherEnd_ - now).count()));
}

}  // namespace veskar
