// SPDX-License-Identifier: MIT
// The printer through a real CUPS spooler: a daemon of the test's own, on a
// private configuration directory and socket, with a raw queue whose device
// is a TCP listener that the test runs on 127.0.0.1. The paper the listener
// receives must be the run's paper byte for byte; a spooler that refuses the
// job, is gone or hangs must end the run with its error and one line on
// standard error. Skipped where CUPS (Debian: cups-daemon, cups-client,
// cups-bsd) is not installed or its daemon cannot be started.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/runtime.h"
#include "support/printed_session.h"
#include "support/program_run.h"
#include "support/scratch.h"

namespace veskar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ProgramRun;
using test::ProgramRunner;

const test::PrintedSession& kPrinted = test::printedSession();

// Every tool by the path checked before the test runs: a login PATH without
// /usr/sbin must not turn a present tool into a missing one.
constexpr const char* kDaemon = "/usr/sbin/cupsd";
constexpr const char* kAdmin = "/usr/sbin/lpadmin";
constexpr const char* kReject = "/usr/sbin/cupsreject";
constexpr const char* kStat = "/usr/bin/lpstat";
constexpr const char* kLp = "/usr/bin/lp";
constexpr const char* kLpr = "/usr/bin/lpr";
constexpr const char* kQueue = "veskarq";

// Accepts connections on 127.0.0.1 and keeps the bytes of each, one job each.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      unreachable_ = std::string("no listener on 127.0.0.1: ") + std::strerror(errno);
      return;
    }
    port_ = ntohs(address.sin_port);
    unreachable_ = probe(address);
    thread_ = std::thread([this] { serve(); });
  }
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // Empty when a connection to the listener gets through; else why not (in
  // a network namespace whose loopback is down, as a package builder runs
  // the tests, the socket binds but nothing connects).
  const std::string& unreachable() const { return unreachable_; }
  // Waits for the next whole job (its connection closed); empty when none
  // came in time.
  std::string nextJob(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [&] { return taken_ < jobs_.size(); })) return {};
    return jobs_[taken_++];
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd watch{fd_, POLLIN, 0};
      if (::poll(&watch, 1, 50) <= 0) continue;
      const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string bytes;
      char buffer[65536];
      for (;;) {
        pollfd in{connection, POLLIN, 0};
        if (::poll(&in, 1, 50) == 0) {
          if (stop_) break;
          continue;
        }
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(connection);
      std::lock_guard lock(mutex_);
      jobs_.push_back(bytes);
      arrived_.notify_all();
    }
  }

  // Connects once and takes the connection off the queue again, before the
  // serving thread could count it as a job.
  std::string probe(const sockaddr_in& address) const {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return std::string("socket: ") + std::strerror(errno);
    std::string why;
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      why = std::string("cannot connect to 127.0.0.1 (is the loopback interface down?): ") +
            std::strerror(errno);
    } else {
      pollfd watch{fd_, POLLIN, 0};
      const int accepted = ::poll(&watch, 1, 5000) > 0 ? ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
      if (accepted < 0)
        why = "a connection to 127.0.0.1 was not accepted";
      else
        ::close(accepted);
    }
    ::close(client);
    return why;
  }

  int fd_ = -1;
  int port_ = 0;
  std::string unreachable_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::size_t taken_ = 0;
};

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

// The backend of the test's queue: sends the job to host:port of its device
// URI (veskartcp://127.0.0.1:PORT). Mode 0700: the daemon runs it as root.
constexpr const char* kBackend = R"(#!/bin/bash
if [ $# -eq 0 ]; then echo 'direct veskartcp "Unknown" "veskar test listener"'; exit 0; fi
target=${DEVICE_URI#veskartcp://}
exec 3<>"/dev/tcp/${target%:*}/${target##*:}" || exit 1
if [ -n "$6" ]; then cat "$6" >&3; else cat >&3; fi
)";

// A CUPS daemon of this test's own, in the foreground, stopped by its process
// id whatever happens: by the destructor, and by the kernel (SIGTERM) should
// the test process die first.
class Spooler {
 public:
  Spooler() : dir_(makeDir()), socket_((dir_ / "cups.sock").string()) {}
  ~Spooler() {
    stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Empty when the daemon runs and answers; else why not.
  std::string start() {
    for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "lib", "lib/backend"})
      fs::create_directories(dir_ / sub);
    for (const char* sub : {"daemon", "filter", "cgi-bin", "notifier", "monitor", "driver"}) {
      const fs::path system = fs::path("/usr/lib/cups") / sub;
      if (fs::exists(system)) fs::create_directory_symlink(system, dir_ / "lib" / sub);
    }
    writeFile(dir_ / "lib/backend/veskartcp", kBackend, fs::perms::owner_all);
    const std::string d = dir_.string();
    writeFile(dir_ / "etc/cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
              fs::perms::owner_read | fs::perms::owner_write);
    writeFile(dir_ / "etc/cups-files.conf",
              "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nCacheDir " + d +
                  "/cache\nStateDir " + d + "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
                  "/log/access_log\nPageLog " + d + "/log/page_log\nServerBin " + d +
                  "/lib\nDataDir /usr/share/cups\nSystemGroup root\nSandboxing Relaxed\n",
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string conf = d + "/etc/cupsd.conf", files = d + "/etc/cups-files.conf";
    const std::string log = d + "/log/daemon";
    const char* argv[] = {kDaemon, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return "fork failed";
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int null = ::open("/dev/null", O_RDONLY);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setpgid(0, 0);
      ::execv(kDaemon, const_cast<char* const*>(argv));
      ::_exit(127);
    }
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < giveUp) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return "cupsd ended at start-up: " + test::readFile(log) + test::readFile(dir_ / "log/error_log");
      }
      if (fs::exists(socket_) && client(std::string(kStat) + " -r") == 0) return {};
      std::this_thread::sleep_for(50ms);
    }
    return "cupsd did not answer within 30 s: " + test::readFile(dir_ / "log/error_log");
  }

  // A client command against this daemon; its exit status.
  int client(const std::string& command) const {
    const std::string line = "CUPS_SERVER='" + socket_ + "' " + command + " > /dev/null 2>&1 < /dev/null";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void pause() const { ::kill(pid_, SIGSTOP); }

  void stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    // What it started (backends) goes with it.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
  }

  const std::string& socket() const { return socket_; }

 private:
  static fs::path makeDir() {
    std::string pattern =
        (test::socketScratchBase(std::string("veskar-cups-XXXXXX/cups.sock").size()) / "veskar-cups-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // The daemon's own user must pass through it.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
  }

  fs::path dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

class RealSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kDaemon, kAdmin, kReject, kStat, kLp, kLpr, "/bin/bash"}) {
      if (::access(tool, X_OK) != 0)
        GTEST_SKIP() << tool
                     << " is missing: CUPS is not installed (Debian: cups-daemon cups-client cups-bsd)";
    }
    if (!listener_.unreachable().empty()) GTEST_SKIP() << listener_.unreachable();
    const std::string why = spooler_.start();
    if (!why.empty()) GTEST_SKIP() << "the CUPS daemon cannot be started here: " << why;
    ASSERT_EQ(spooler_.client(std::string(kAdmin) + " -p " + kQueue +
                              " -E -v veskartcp://127.0.0.1:" + std::to_string(listener_.port())),
              0);
  }

  ProgramRun print(const std::string& command, const char* timeout = "10") {
    return runner_.run(kPrinted.input, {{"VESKAR_PRINTER", command},
                                        {"VESKAR_PRINTER_TIMEOUT", timeout},
                                        {"CUPS_SERVER", spooler_.socket()}});
  }

  // The run failed because of the spooler: its error, the line on standard
  // error, and the transcript as with a working printer, also where lp ended
  // before the run did (it gives up on a spooler that is gone or refuses the
  // job before it reads its input).
  void expectFailed(const ProgramRun& run, const std::string& command, ErrorNumber number,
                    const std::string& what) {
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, static_cast<int>(number));
    EXPECT_EQ(run.out, kPrinted.screen);
    EXPECT_TRUE(run.err.ends_with("veskar: printer command \"" + command + "\" " + what +
                                  "; the printout may be lost\n"))
        << run.err;
  }

  Listener listener_;
  Spooler spooler_;
  ProgramRunner runner_{VESKAR_BINARY};
};

TEST_F(RealSpooler, LpDeliversTheExactPaper) {
  const ProgramRun run = print(std::string("|") + kLp + " -d " + kQueue);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kPrinted.screen);
  // lp's "request id" line goes to standard error, off the transcript.
  EXPECT_NE(run.err.find("request id is"), std::string::npos) << run.err;
  EXPECT_EQ(listener_.nextJob(30s), kPrinted.paper);
}

TEST_F(RealSpooler, LprDeliversTheExactPaper) {
  const ProgramRun run = print(std::string("|") + kLpr + " -P " + kQueue);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kPrinted.screen);
  EXPECT_EQ(listener_.nextJob(30s), kPrinted.paper);
}

TEST_F(RealSpooler, QueueRejectingJobsIsDeviceIOError) {
  ASSERT_EQ(spooler_.client(std::string(kReject) + " " + kQueue), 0);
  const std::string command = std::string(kLp) + " -d " + kQueue;
  expectFailed(print("|" + command), command, ErrorNumber::deviceIOError, "exited with status 1");
}

TEST_F(RealSpooler, StoppedDaemonIsDeviceIOError) {
  spooler_.stop();
  const std::string command = std::string(kLp) + " -d " + kQueue;
  expectFailed(print("|" + command), command, ErrorNumber::deviceIOError, "exited with status 1");
}

// A daemon that takes the connection and never answers: the run ends after
// the timeout, leaving lp to its fate.
TEST_F(RealSpooler, HungDaemonIsDeviceTimeout) {
  spooler_.pause();
  const std::string command = std::string(kLp) + " -d " + kQueue;
  const ProgramRun run = print("|" + command, "2");
  expectFailed(run, command, ErrorNumber::deviceTimeout, "is still running after 2 s and is left running");
  // Generous: the wait is 2 s, the rest is a loaded machine.
  EXPECT_LT(run.took, 15s);
}

}  // namespace
}  // namespace veskar
