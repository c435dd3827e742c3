// SPDX-License-Identifier: MIT
#include "posix/pipe_writer.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "posix/signals.h"

namespace veskar {
namespace {

void drain(int eventFd) {
  std::uint64_t count = 0;
  while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

PipeWriter::PipeWriter(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {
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
  std::unique_lock lock(mutex_);
  if (gone_) return Outcome::readerGone;
  held_.append(bytes);
  if (idle_ || unwritten() > kHoldLimit) wake();
  // A full pipe: the statement waits for the command as its own write would,
  // the timeout counting from the last byte the command took.
  while (unwritten() > kHoldLimit && !gone_) {
    const std::uint64_t before = bytesTaken_;
    if (!taken_.wait_for(lock, timeout_, [&] { return gone_ || bytesTaken_ != before; }))
      return Outcome::timedOut;
  }
  return gone_ ? Outcome::readerGone : Outcome::done;
}

std::string PipeWriter::stop() {
  {
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return {};
    stopping_ = true;
    wakePending_ = false;
    wake();
  }
  thread_.join();
  const std::lock_guard lock(mutex_);
  std::string rest = writing_.substr(written_);
  rest += held_;
  return rest;
}

bool PipeWriter::readerGone() {
  const std::lock_guard lock(mutex_);
  return gone_;
}

void PipeWriter::wake() {
  if (wakePending_) return;
  wakePending_ = true;
  const std::uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool PipeWriter::droppedBytes() {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void PipeWriter::markGone() {
  gone_ = true;
  dropped_ = dropped_ || !held_.empty();
  held_.clear();
  writing_.clear();
  written_ = 0;
  taken_.notify_all();
}

// As much of what is held as the pipe takes now. The bytes are taken over
// whole and written with the lock released, so that the run's statements
// are put meanwhile instead of waiting for each write.
void PipeWriter::writeHeld(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (written_ == writing_.size()) {
      writing_.clear();
      written_ = 0;
      if (held_.empty()) return;
      writing_.swap(held_);
    }
    lock.unlock();
    ssize_t n = 0;
    do {
      n = ::write(fd_, writing_.data() + written_, writing_.size() - written_);
    } while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    lock.lock();
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
      bytesTaken_ += static_cast<std::uint64_t>(n);
      taken_.notify_all();
      continue;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) return;
    // EPIPE (the thread's SIGPIPE stays blocked, and goes with the thread),
    // or the pipe failing some other way: either way no byte gets through.
    markGone();
    return;
  }
}

void PipeWriter::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!gone_) writeHeld(lock);
    // With nothing held the wait is for a wake or the reader's end (POLLERR
    // comes whatever the events asked); with bytes held, for room too.
    const bool waitsForRoom = !gone_ && unwritten() > 0;
    const bool watchesPipe = !gone_;
    idle_ = unwritten() == 0;
    wakePending_ = false;
    lock.unlock();
    pollfd watch[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>(waitsForRoom ? POLLOUT : 0), 0}};
    ::poll(watch, watchesPipe ? 2 : 1, -1);
    const bool woken = (watch[0].revents & POLLIN) != 0;
    if (woken) drain(wakeFd_);
    if (woken && !waitsForRoom) {
      // New bytes after an idle spell: let more statements come, unless the
      // limit or the stop sends another wake.
      lock.lock();
      wakePending_ = false;
      idle_ = false;
      const bool gathers = !stopping_;
      lock.unlock();
      pollfd gather{wakeFd_, POLLIN, 0};
      if (gathers && ::poll(&gather, 1, static_cast<int>(kGather.count())) > 0) drain(wakeFd_);
    }
    lock.lock();
    idle_ = false;
    if (watchesPipe && (watch[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) markGone();
  }
}

}  // namespace veskar
