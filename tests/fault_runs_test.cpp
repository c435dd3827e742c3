// SPDX-License-Identifier: MIT
// The built program under faults an operator meets: standard output that
// cannot be written, descriptors closed at start, SIGCHLD ignored by the
// parent, a printer command that leaves its input unread, a terminal as the
// printer when a signal ends the run, SIGPIPE in the final wait. Each case
// runs several times: a status that a race decides would show as a mismatch.
// Each checks the exit status, the line on standard error, that nothing was
// written after the failure, and that no process of the run is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/sanitized.h"

namespace veskar {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRepeats = 3;
// Far longer than any case takes; a run that hangs is killed at this limit.
constexpr auto kLimit = std::chrono::seconds(20);

// A trace of 2 MB: written whole it takes over thirty writes of 64 KiB.
const std::string kLongTrace = "1\r\n720,1,720720\r\nN\r\n";
const std::string kEchoed = "2\r\n1,5,6\r\nN\r\n";

enum class Out { file, devFull, pipeClosedEarly, sizeLimit, closed };
enum class Err { file, closed, brokenPipe };

struct Launch {
  // Written to standard input (a pipe) with a pause of 300 ms between the
  // pieces; with inputFile, standard input is a regular file holding them.
  std::vector<std::string> input{};
  bool inputFile = false;
  bool keepInputOpen = false;  // until the program has ended
  std::vector<std::string> env{};
  Out out = Out::file;
  Err err = Err::file;
  bool chldIgnored = false;
  bool extraDescriptor = false;  // descriptor 5 open on /dev/null, as a parent may leave one
  std::function<void(pid_t pid, const fs::path& outPath)> during{};
};

struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  std::string out;
  std::string err;
  long writeCalls = -1;
  bool processLeft = false;
};

constexpr rlim_t kSizeLimit = 1024;

class FaultRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Input written after the program has ended (it stopped at a failed
    // write) meets a pipe without a reader: EPIPE for the feeder, not the
    // end of the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::string pattern = (fs::temp_directory_path() / "veskar-faults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  Ended run(const Launch& l) {
    const fs::path outPath = dir_ / "out", errPath = dir_ / "err", inPath = dir_ / "in";
    fs::remove(outPath);
    fs::remove(errPath);
    std::string whole;
    for (const std::string& piece : l.input) whole += piece;
    if (l.inputFile) std::ofstream(inPath, std::ios::binary) << whole;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    if (l.out == Out::pipeClosedEarly) {
      EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    }
    if (l.err == Err::brokenPipe) {
      EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
      ::close(err[0]);  // nobody reads standard error
    }
    const pid_t pid = ::fork();
    if (pid == 0) child(l, in[0], out[1], err[1], outPath, errPath, inPath);
    ::close(in[0]);
    if (out[1] >= 0) ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);

    std::thread feeder([&] {
      for (std::size_t i = 0; i < l.input.size() && !l.inputFile; ++i) {
        if (i > 0) std::this_thread::sleep_for(milliseconds(300));
        if (::write(in[1], l.input[i].data(), l.input[i].size()) < 0) break;
      }
      if (!l.keepInputOpen) ::close(in[1]);
    });
    if (l.out == Out::pipeClosedEarly) {
      // The reader takes 100 bytes and goes, as head -c 100 does.
      char buf[100];
      std::size_t got = 0;
      while (got < sizeof buf) {
        const ssize_t n = ::read(out[0], buf + got, sizeof buf - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      ::close(out[0]);
    }
    if (l.during) l.during(pid, outPath);

    Ended e;
    const test::Reaped reaped = test::reapCounting(pid, Clock::now() + kLimit);
    e.exited = reaped.exited;
    e.status = reaped.status;
    e.signal = reaped.signal;
    e.writeCalls = reaped.writeCalls;
    // Its group: the printer command and whatever that started.
    e.processLeft = ::kill(-pid, 0) == 0;
    ::kill(-pid, SIGKILL);
    feeder.join();
    if (l.keepInputOpen) ::close(in[1]);
    e.out = test::readFile(outPath);
    e.err = test::readFile(errPath);
    return e;
  }

  fs::path dir_;

 private:
  [[noreturn]] static void child(const Launch& l, int in, int outPipe, int errPipe, const fs::path& outPath,
                                 const fs::path& errPath, const fs::path& inPath) {
    ::setpgid(0, 0);
    // Opened while 0, 1 and 2 are still the test's, so above them.
    const int input = l.inputFile ? ::open(inPath.c_str(), O_RDONLY) : in;
    int output = -1;
    switch (l.out) {
      case Out::file:
      case Out::sizeLimit:
        output = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case Out::devFull:
        output = ::open("/dev/full", O_WRONLY);
        break;
      case Out::pipeClosedEarly:
        output = outPipe;
        break;
      case Out::closed:
        break;
    }
    int error = -1;
    switch (l.err) {
      case Err::file:
        error = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case Err::brokenPipe:
        error = errPipe;
        break;
      case Err::closed:
        break;
    }
    const int targets[] = {input, output, error};
    for (int fd = 0; fd < 3; ++fd) {
      if (targets[fd] >= 0) {
        ::dup2(targets[fd], fd);
      } else {
        ::close(fd);
      }
    }
    // The lowest free descriptors must be the closed standard ones.
    ::close_range(3, ~0U, 0);
    if (l.extraDescriptor) ::dup2(::open("/dev/null", O_RDONLY), 5);
    if (l.out == Out::sizeLimit) {
      const rlimit limit{kSizeLimit, kSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const int sig : {SIGPIPE, SIGINT, SIGXFSZ, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    ::signal(SIGCHLD, l.chldIgnored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const std::string& entry : l.env) ::putenv(const_cast<char*>(entry.c_str()));
    ::execl(VESKAR_BINARY, VESKAR_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
};

struct OutputCase {
  const char* name;
  Out out;
  Err err;
  const char* errLine;  // on standard error, nothing else ("" when it is closed)
};

// Standard output that cannot be written ends the run at its first failed
// write: one line on standard error and status 1, where the whole transcript
// would take over thirty writes.
TEST_F(FaultRun, StandardOutputThatCannotBeWrittenEndsTheRun) {
  const Ended whole = run({.input = {kLongTrace}});
  ASSERT_EQ(whole.status, 0);
  ASSERT_GT(whole.out.size(), std::size_t{30} << 16);
  const OutputCase cases[] = {
      {"/dev/full", Out::devFull, Err::file, "veskar: standard output: No space left on device\n"},
      {"a pipe closed early", Out::pipeClosedEarly, Err::file, "veskar: standard output: Broken pipe\n"},
      {"a file past its size limit", Out::sizeLimit, Err::file, "veskar: standard output: File too large\n"},
      {"closed", Out::closed, Err::file, "veskar: standard output: Bad file descriptor\n"},
      {"closed, standard error too", Out::closed, Err::closed, ""},
  };
  for (const OutputCase& c : cases) {
    for (int i = 0; i < kRepeats; ++i) {
      const Ended e = run({.input = {kLongTrace}, .out = c.out, .err = c.err});
      EXPECT_TRUE(e.exited) << c.name;
      EXPECT_EQ(e.status, 1) << c.name;
      EXPECT_EQ(e.err, c.errLine) << c.name;
      // The prompts before the trace, the trace's first write or two, the
      // line on standard error: nothing of the thirty writes that follow.
      // (The sanitizer's runtime makes write calls of its own.)
      if (!test::kSanitized) {
        EXPECT_LE(e.writeCalls, 8) << c.name;
      }
      EXPECT_FALSE(e.processLeft) << c.name;
      if (c.out == Out::sizeLimit) {
        EXPECT_EQ(e.out, whole.out.substr(0, kSizeLimit)) << c.name;
      }
    }
  }
}

// A bad argument is quoted with what a terminal would act on escaped (ESC,
// BEL, CR, LF).
TEST_F(FaultRun, UnexpectedArgumentIsQuotedEscaped) {
  const std::string command = std::string("exec ") + VESKAR_BINARY +
                              " \"$(printf 'a\\033]0;title\\007\\r\\nveskar: b')\" 2>" +
                              (dir_ / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(test::readFile(dir_ / "err"),
            "veskar: unexpected argument \"a\\e]0;title\\a\\r\\nveskar: b\" (try --help)\n");
}

TEST_F(FaultRun, HelpAndVersionCheckTheirWrite) {
  for (const char* option : {"--help", "--version"}) {
    for (const Out out : {Out::devFull, Out::closed}) {
      const std::string command = std::string("exec ") + VESKAR_BINARY + " " + option +
                                  (out == Out::closed ? " >&-" : " >/dev/full") + " 2>" +
                                  (dir_ / "err").string();
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1) << command;
      EXPECT_EQ(test::readFile(dir_ / "err"), out == Out::closed
                                                  ? "veskar: standard output: Bad file descriptor\n"
                                                  : "veskar: standard output: No space left on device\n")
          << command;
    }
  }
}

// With standard output and standard error closed, the printer command's pipe
// would take their numbers: the command would then write into its own input
// and never see its end. Here standard output fails, the command gets the end
// of its input, and the run ends at once.
TEST_F(FaultRun, ClosedStandardStreamsWithAPrinterCommand) {
  const std::string paper = "VESKAR_PRINTER=|cat > " + (dir_ / "paper").string();
  for (int i = 0; i < kRepeats; ++i) {
    const Ended e = run({.input = {kEchoed},
                         .inputFile = true,
                         .env = {paper, "VESKAR_PRINTER_TIMEOUT=60"},
                         .out = Out::closed,
                         .err = Err::closed});
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1);
    EXPECT_FALSE(e.processLeft);
  }
  // Standard error closed alone: the command's own output goes nowhere, the
  // paper is whole and the run a success.
  const Ended printed = run({.input = {kEchoed}, .inputFile = true, .env = {paper}});
  ASSERT_EQ(printed.status, 0);
  const std::string wholePaper = test::readFile(dir_ / "paper");
  ASSERT_FALSE(wholePaper.empty());
  for (int i = 0; i < kRepeats; ++i) {
    fs::remove(dir_ / "paper");
    const Ended e = run({.input = {kEchoed},
                         .inputFile = true,
                         .env = {paper, "VESKAR_PRINTER_TIMEOUT=60"},
                         .err = Err::closed});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, printed.out);
    EXPECT_EQ(test::readFile(dir_ / "paper"), wholePaper);
    EXPECT_FALSE(e.processLeft);
  }
}

const std::regex kDeviceIOErrorReport(
    "\r\nDevice I/O error in module VESKAR   at address 0ACC:[0-9A-F]{4}\r\n$");

// A report on standard output, when the failure came during the run, is the
// last thing written there.
void expectReportLastIfAny(const Ended& e, const std::string& name) {
  if (e.out.find("Device I/O error") != std::string::npos) {
    EXPECT_TRUE(std::regex_search(e.out, kDeviceIOErrorReport)) << name << "\n" << e.out;
  }
}

struct CommandCase {
  const char* name;
  const char* command;
  bool pause;  // between the first problem and the second
  bool chldIgnored;
  const char* errEnd;  // what the line on standard error says after the command
};

// The printer command's end decides the status the same way every time:
// a failing one is seen even with SIGCHLD ignored by the parent, and one that
// exits 0 without reading its input has lost the paper, whether the bytes
// came before it ended or after.
TEST_F(FaultRun, PrinterCommandEndIsJudgedAlike) {
  const CommandCase cases[] = {
      {"SIGCHLD ignored", "cat >/dev/null; exit 1", false, true, "exited with status 1"},
      {"true", "true", false, false, "stopped reading its input and exited with status 0"},
      {"true, with a pause", "true", true, false, "stopped reading its input and exited with status 0"},
      {"head -c 10", "head -c 10 >/dev/null", false, false,
       "stopped reading its input and exited with status 0"},
      {"head -c 10, with a pause", "head -c 10 >/dev/null", true, false,
       "stopped reading its input and exited with status 0"},
  };
  for (const CommandCase& c : cases) {
    Launch l;
    l.input = c.pause ? std::vector<std::string>{"2\r\n1,5,6\r\nY\r\n", "1,5,6\r\nN\r\n"}
                      : std::vector<std::string>{"2\r\n1,5,6\r\nY\r\n1,5,6\r\nN\r\n"};
    l.env = {std::string("VESKAR_PRINTER=|") + c.command};
    l.chldIgnored = c.chldIgnored;
    const std::string line = std::string("veskar: printer command \"") + c.command + "\" " + c.errEnd +
                             "; the printout may be lost\n";
    for (int i = 0; i < kRepeats * 2; ++i) {
      const Ended e = run(l);
      EXPECT_TRUE(e.exited) << c.name;
      EXPECT_EQ(e.status, 57) << c.name;
      EXPECT_EQ(e.err, line) << c.name;
      expectReportLastIfAny(e, c.name);
      EXPECT_FALSE(e.processLeft) << c.name;
    }
  }
  // A command that reads everything and exits 0 is a success.
  for (int i = 0; i < kRepeats; ++i) {
    const Ended e = run({.input = {kEchoed}, .env = {"VESKAR_PRINTER=|cat >/dev/null"}});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.err, "");
  }
}

// The command starts as a shell would start it: the signals that the program
// ignores or catches for its run at their defaults, and no descriptor but its
// input and the two output streams.
TEST_F(FaultRun, PrinterCommandGetsItsStreamsAndDefaultSignalsOnly) {
  Launch l;
  l.input = {kEchoed};
  // The shell's own descriptors, listed by a child it forks: no pipeline,
  // whose pipe the shell holds while the child lists, and not as the last
  // command, which the shell may run in its own process.
  l.env = {"VESKAR_PRINTER=|cat >/dev/null; grep '^SigIgn' /proc/$$/status; ls /proc/$$/fd; :"};
  l.chldIgnored = true;
  l.extraDescriptor = true;
  const Ended e = run(l);
  ASSERT_EQ(e.status, 0) << e.err;
  const std::size_t at = e.err.find("SigIgn:\t");
  ASSERT_NE(at, std::string::npos) << e.err;
  const unsigned long long ignored = std::stoull(e.err.substr(at + 8, 16), nullptr, 16);
  for (const int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGCHLD}) {
    EXPECT_EQ(ignored & (1ULL << (sig - 1)), 0U) << "signal " << sig << " ignored: " << e.err;
  }
  EXPECT_TRUE(e.err.ends_with("\n0\n1\n2\n")) << e.err;
}

// SIGPIPE stays ignored to the end: in the final wait for the command, and
// when the line about the command's failure meets a standard error whose
// reader has gone.
TEST_F(FaultRun, SigpipeInTheFinalWaitEndsNothing) {
  const std::string command = "cat >/dev/null; sleep 1; exit 1";
  const std::string line =
      "veskar: printer command \"" + command + "\" exited with status 1; the printout may be lost\n";
  for (int i = 0; i < kRepeats; ++i) {
    Launch l;
    l.input = {kEchoed};
    l.env = {"VESKAR_PRINTER=|" + command};
    l.during = [](pid_t pid, const fs::path& outPath) {
      // The transcript is whole before the wait for the command begins.
      const auto deadline = Clock::now() + kLimit;
      while (!test::readFile(outPath).ends_with("(Y/N) ? N\r\n") && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      std::this_thread::sleep_for(milliseconds(100));
      ::kill(pid, SIGPIPE);
    };
    const Ended e = run(l);
    EXPECT_TRUE(e.exited) << "signal " << e.signal;
    EXPECT_EQ(e.status, 57);
    EXPECT_EQ(e.err, line);
    EXPECT_FALSE(e.processLeft);
  }
  for (int i = 0; i < kRepeats; ++i) {
    const Ended e =
        run({.input = {kEchoed}, .env = {"VESKAR_PRINTER=|cat >/dev/null; exit 1"}, .err = Err::brokenPipe});
    EXPECT_TRUE(e.exited) << "signal " << e.signal;
    EXPECT_EQ(e.status, 57);
    EXPECT_FALSE(e.processLeft);
  }
}

// A terminal as the printer is in raw output while the run lasts; a signal
// that ends the run gives it back its settings.
TEST_F(FaultRun, PrinterTerminalIsRestoredWhenASignalEndsTheRun) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    for (int i = 0; i < kRepeats; ++i) {
      int master = -1, slave = -1;
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      ::fcntl(master, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      struct termios before {};
      ASSERT_EQ(::tcgetattr(slave, &before), 0);
      Launch l;
      l.input = {kEchoed.substr(0, kEchoed.size() - 3)};  // it waits at the last question
      l.keepInputOpen = true;
      l.env = {std::string("VESKAR_PRINTER=") + ::ttyname(slave)};
      bool raw = false;
      l.during = [&](pid_t pid, const fs::path&) {
        const auto deadline = Clock::now() + kLimit;
        while (Clock::now() < deadline) {
          struct termios now {};
          ::tcgetattr(slave, &now);
          if ((now.c_oflag & OPOST) == 0) break;
          std::this_thread::sleep_for(milliseconds(10));
        }
        struct termios now {};
        ::tcgetattr(slave, &now);
        raw = (now.c_oflag & OPOST) == 0;
        ::kill(pid, sig);
      };
      const Ended e = run(l);
      EXPECT_TRUE(raw);
      EXPECT_EQ(e.signal, sig);
      EXPECT_EQ(e.err, "");
      EXPECT_FALSE(e.processLeft);
      struct termios after {};
      ASSERT_EQ(::tcgetattr(slave, &after), 0);
      EXPECT_EQ(after.c_oflag, before.c_oflag) << "signal " << sig;
      EXPECT_EQ(after.c_iflag, before.c_iflag) << "signal " << sig;
      EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << sig;
      ::close(master);
      ::close(slave);
    }
  }
}

}  // namespace
}  // namespace veskar
