// SPDX-License-Identifier: MIT
// The command's input written from a thread: every byte once and in order,
// soon without being asked, the reader's end seen, a full pipe timed from the
// last byte taken.
#include "posix/pipe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace veskar {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using Outcome = PipeWriter::Outcome;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    closeReadEnd();
    closeWriteEnd();
  }
  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  void closeReadEnd() { closeEnd(0); }
  void closeWriteEnd() { closeEnd(1); }
  // What the writer's caller does at the end: the rest, as the pipe takes it.
  void writeRest(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(ends_[1], bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      pollfd watch{ends_[1], POLLOUT, 0};
      ::poll(&watch, 1, 1000);
    }
  }
  // Whatever arrives within the wait for each read, up to count bytes.
  std::string read(std::size_t count, int waitMs = 2000) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < count) {
      pollfd watch{ends_[0], POLLIN, 0};
      if (::poll(&watch, 1, waitMs) <= 0) break;
      const ssize_t n = ::read(ends_[0], buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  std::size_t capacity() const { return static_cast<std::size_t>(::fcntl(ends_[1], F_GETPIPE_SZ)); }
  void setCapacity(int bytes) { ::fcntl(ends_[1], F_SETPIPE_SZ, bytes); }

 private:
  void closeEnd(int i) {
    if (ends_[i] >= 0) ::close(ends_[i]);
    ends_[i] = -1;
  }
  int ends_[2] = {-1, -1};
};

// Mostly lines, and now and then one larger than everything held at once.
std::string statement(int i) {
  if (i % 50000 == 49999)
    return std::string(PipeWriter::kHoldLimit + PipeWriter::kHoldLimit / 2, 'a' + i % 26);
  return "statement " + std::to_string(i) + "\r\n";
}

TEST(PipeWriter, HandsOnEveryByteOnceAndInOrder) {
  Pipe pipe;
  std::string paper;
  std::thread reader([&] { paper = pipe.read(std::string::npos, 5000); });
  std::string sent;
  {
    PipeWriter writer(pipe.writeEnd(), 5s);
    for (int i = 0; i < 200000; ++i) {
      const std::string s = statement(i);
      ASSERT_EQ(writer.put(s), Outcome::done);
      sent += s;
    }
    pipe.writeRest(writer.stop());
  }
  pipe.closeWriteEnd();
  reader.join();
  EXPECT_EQ(paper.size(), sent.size());
  EXPECT_TRUE(paper == sent);
}

// A line echoed before a prompt is with the command while the prompt waits.
TEST(PipeWriter, HeldBytesGoOutUnasked) {
  Pipe pipe;
  PipeWriter writer(pipe.writeEnd(), 5s);
  ASSERT_EQ(writer.put("FACTORS\r\n"), Outcome::done);
  EXPECT_EQ(pipe.read(9), "FACTORS\r\n");
  ASSERT_EQ(writer.put("next\r\n"), Outcome::done);
  EXPECT_EQ(pipe.read(6), "next\r\n");
}

// No put is needed to see the command close its input; every put after that
// fails.
TEST(PipeWriter, ReaderGoneIsSeenWhileIdle) {
  Pipe pipe;
  PipeWriter writer(pipe.writeEnd(), 5s);
  pipe.closeReadEnd();
  const auto giveUp = steady_clock::now() + 5s;
  while (!writer.readerGone() && steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(writer.readerGone());
  EXPECT_EQ(writer.put("lost\r\n"), Outcome::readerGone);
  EXPECT_EQ(writer.stop(), "");
}

// The reader goes while bytes are on their way to the pipe: they count as
// dropped even when the pipe itself was empty, so an exit status 0 cannot
// make the printout whole.
TEST(PipeWriter, ReaderGoneWithBytesOnTheirWayDropsThem) {
  Pipe pipe;
  pipe.setCapacity(4096);
  PipeWriter writer(pipe.writeEnd(), 5s);
  ASSERT_EQ(writer.put(std::string(64 * 1024, 'd')), Outcome::done);
  ASSERT_EQ(pipe.read(pipe.capacity()).size(), pipe.capacity());
  pipe.closeReadEnd();
  const auto giveUp = steady_clock::now() + 5s;
  while (!writer.readerGone() && steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(writer.readerGone());
  EXPECT_EQ(writer.stop(), "");
  EXPECT_TRUE(writer.droppedBytes());
}

// A reader that stops reading: the pipe fills, then the hold limit; the put
// past it waits the timeout and fails. Nothing is lost or doubled: the pipe
// has a prefix of what was put, stop() the rest. Once the reader reads
// again, the next put goes out after what the failed one could not hold.
TEST(PipeWriter, FullPipeTimesOutPastTheHoldLimit) {
  constexpr milliseconds kTimeout{300};
  Pipe pipe;
  std::string sent;
  std::string paper;
  std::string rest;
  Outcome outcome = Outcome::done;
  steady_clock::duration lastPut{};
  {
    PipeWriter writer(pipe.writeEnd(), kTimeout);
    const std::string block(1000, 'b');
    while (outcome == Outcome::done && sent.size() < 4 * (pipe.capacity() + PipeWriter::kHoldLimit)) {
      const auto start = steady_clock::now();
      outcome = writer.put(block);
      lastPut = steady_clock::now() - start;
      sent += block;
    }
    ASSERT_EQ(outcome, Outcome::timedOut);
    EXPECT_GE(lastPut, kTimeout);
    EXPECT_GT(sent.size(), PipeWriter::kHoldLimit);
    std::thread reader([&] { paper = pipe.read(std::string::npos, 1000); });
    const std::string last = "after the timeout\r\n";
    EXPECT_EQ(writer.put(last), Outcome::done);
    sent += last;
    rest = writer.stop();
    pipe.closeWriteEnd();
    reader.join();
  }
  EXPECT_EQ(paper.size() + rest.size(), sent.size());
  EXPECT_TRUE(paper + rest == sent);
}

// The timeout counts from the last byte the command took: a slow reader
// that keeps taking bytes makes the put wait longer than the timeout, and
// the put succeeds.
TEST(PipeWriter, SlowReaderIsNoTimeout) {
  constexpr milliseconds kTimeout{1500};
  constexpr milliseconds kReadEvery{300};
  constexpr std::size_t kChunk = 4096;
  Pipe pipe;
  pipe.setCapacity(kChunk);
  // What the pipe and the hold limit take, and eight chunks more.
  const std::size_t total = pipe.capacity() + PipeWriter::kHoldLimit + 8 * kChunk;
  std::string paper;
  std::atomic<bool> putsDone{false};
  std::thread reader([&] {
    while (paper.size() < total) {
      if (!putsDone) std::this_thread::sleep_for(kReadEvery);
      const std::string got = pipe.read(kChunk, 3000);
      if (got.empty()) return;
      paper += got;
    }
  });
  PipeWriter writer(pipe.writeEnd(), kTimeout);
  const auto start = steady_clock::now();
  Outcome outcome = Outcome::done;
  for (std::size_t put = 0; put < total && outcome == Outcome::done; put += kChunk)
    outcome = writer.put(std::string(kChunk, 'c'));
  const auto took = steady_clock::now() - start;
  putsDone = true;
  EXPECT_EQ(outcome, Outcome::done);
  EXPECT_GT(took, kTimeout) << "the reader was not slow enough to show it";
  reader.join();
  EXPECT_EQ(paper.size(), total);
}

}  // namespace
}  // namespace veskar
