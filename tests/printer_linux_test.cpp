// SPDX-License-Identifier: MIT
// The printer channel on real devices: a pseudo-terminal, /dev/full, paths
// that are no printer, spooler commands, a device that stops taking bytes.
#include "posix/printer_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "console/printer.h"
#include "posix/pipe_writer.h"
#include "support/raised_error.h"

namespace veskar {
namespace {

// The echoed statement's place, as a printer error reports it.
constexpr ErrorSite kSite{0x0852};
constexpr ErrorSite kOtherSite{0x08C0};

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kShortTimeout{1000};

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "veskar-printer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A pseudo-terminal pair: the slave is the printer, the master reads the paper.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("pty");
    slave_ = ::ptsname(master_);
  }
  ~Pty() { closeMaster(); }
  const std::string& slavePath() const { return slave_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // Reads until count bytes have come or a second passes without any, then
  // whatever more follows at once.
  std::string read(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && readSome(bytes, 1000)) {
    }
    while (readSome(bytes, 100)) {
    }
    return bytes;
  }

 private:
  bool readSome(std::string& bytes, int waitMs) {
    char buffer[4096];
    pollfd watch{master_, POLLIN, 0};
    if (::poll(&watch, 1, waitMs) <= 0) return false;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  std::string slave_;
};

bool slaveHasOutputProcessing(const std::string& slave) {
  const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios settings {};
  const bool ok = fd >= 0 && ::tcgetattr(fd, &settings) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("tcgetattr");
  return (settings.c_oflag & OPOST) != 0;
}

// The channel on the real device, as the program wires it.
struct RealPrinter {
  explicit RealPrinter(std::string target, milliseconds timeout = kShortTimeout)
      : device(PrinterSettings{std::move(target), timeout}), channel(device) {}
  LinuxPrinterDevice device;
  PrinterChannel channel;

  std::optional<RunTimeError> echo(const Statement& statement) {
    return test::raisedError([&] { channel.echo(statement, kSite); });
  }
  // Echoes the statement again and again until the printer fails (at most
  // `limit` times).
  std::optional<RunTimeError> echoUntilFailure(const Statement& statement, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (auto error = echo(statement)) return error;
    }
    return std::nullopt;
  }
};

const std::string kLine80(80, 'w');
const std::string kFactors = " FACTORS: ( 1 X + 1 )  ( 1 X + 6 )";

TEST(PrinterDevice, TerminalGetsExactBytesInRawOutput) {
  Pty pty;
  ASSERT_TRUE(slaveHasOutputProcessing(pty.slavePath()));
  RealPrinter printer(pty.slavePath());
  ASSERT_FALSE(printer.echo(Statement().text(kLine80).end()));
  ASSERT_FALSE(printer.echo(Statement().text(kFactors).end()));
  ASSERT_FALSE(printer.echo(Statement().end()));
  // With output processing on, each LF would reach the master as CR LF.
  const std::string paper = kLine80 + "\r\n\r\n" + kFactors + "\r\n\r\n";
  EXPECT_EQ(pty.read(paper.size()), paper);
  EXPECT_FALSE(slaveHasOutputProcessing(pty.slavePath()));
  printer.channel.closePrinter();
  EXPECT_TRUE(slaveHasOutputProcessing(pty.slavePath()));
}

TEST(PrinterDevice, DevFullIsOutOfPaper) {
  RealPrinter printer("/dev/full");
  const auto error = printer.echo(Statement().text(kFactors).end());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::outOfPaper);
  printer.channel.closePrinter();
}

struct UnavailableCase {
  const char* name;
  std::function<fs::path(const ScratchDir&)> make;
};

void PrintTo(const UnavailableCase& c, std::ostream* os) { *os << c.name; }

class UnavailablePrinter : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(UnavailablePrinter, IsDeviceUnavailable) {
  ScratchDir dir;
  const fs::path path = GetParam().make(dir);
  const std::string before = fs::is_regular_file(path) ? readFile(path) : "";
  RealPrinter printer(path.string());
  const auto error = printer.echo(Statement().text(kFactors).end());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::deviceUnavailable);
  EXPECT_FALSE(printer.channel.isOpen());
  if (fs::is_regular_file(path)) {
    EXPECT_EQ(readFile(path), before);  // opened, never written
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnavailablePrinter,
    ::testing::Values(UnavailableCase{"MissingPath", [](const ScratchDir& d) { return d / "lp0"; }},
                      UnavailableCase{"Directory", [](const ScratchDir& d) { return d.path(); }},
                      UnavailableCase{"RegularFile",
                                      [](const ScratchDir& d) {
                                        std::ofstream(d / "file") << "kept\n";
                                        return d / "file";
                                      }},
                      UnavailableCase{"FifoWithoutReader",
                                      [](const ScratchDir& d) {
                                        ::mkfifo((d / "fifo").c_str(), 0600);
                                        return d / "fifo";
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterDevice, CommandStartsAtFirstByteAndHasTheWholeJobAtClose) {
  ScratchDir dir;
  const fs::path out = dir / "out.txt";
  RealPrinter printer("|cat > '" + out.string() + "'");
  ASSERT_FALSE(printer.echo(Statement().text(kFactors)));  // left open; the next one ends the line
  ASSERT_FALSE(printer.echo(Statement().end()));
  ASSERT_FALSE(printer.echo(Statement().text(kLine80).end()));
  printer.channel.closePrinter();
  EXPECT_TRUE(printer.device.hasJob());
  EXPECT_EQ(printer.device.finish(), PrinterCondition::done);
  EXPECT_FALSE(printer.device.hasJob());
  EXPECT_EQ(readFile(out), kFactors + "\r\n" + kLine80 + "\r\n\r\n");
}

// A command of plain words naming a script without a "#!" line: started
// directly it is no program, and the shell runs it, as it would have.
TEST(PrinterDevice, CommandScriptWithoutInterpreterLineRunsUnderTheShell) {
  ScratchDir dir;
  const fs::path out = dir / "out.txt";
  const fs::path script = dir / "print";
  std::ofstream(script) << "cat > '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  RealPrinter printer("|" + script.string());
  ASSERT_FALSE(printer.echo(Statement().text(kFactors).end()));
  printer.channel.closePrinter();
  EXPECT_EQ(printer.device.finish(), PrinterCondition::done);
  EXPECT_EQ(readFile(out), kFactors + "\r\n");
}

// Trace pairs handed to a command in one call each, through the ring's end
// many times: every byte once and in order.
TEST(PrinterDevice, CommandTakesTracePairsWhole) {
  ScratchDir dir;
  const fs::path out = dir / "out.txt";
  RealPrinter printer("|cat > '" + out.string() + "'");
  ASSERT_FALSE(printer.echo(Statement().text("start").end()));  // opens it at a line start
  std::string expected = "start\r\n";
  std::string pair;
  for (int i = 0; i < 60000; ++i) {
    pair = " " + std::to_string(i) + " X^2 + 1 X + 6 \r\n FACTORS: ( " + std::to_string(i) + " X + 1 )\r\n";
    const std::size_t first = pair.find("\n") + 1;
    const std::string_view lines(pair);
    ASSERT_TRUE(
        printer.channel.echoLaidOutPair(lines.substr(0, first), kSite, lines.substr(first), kOtherSite));
    expected += pair;
  }
  printer.channel.closePrinter();
  EXPECT_EQ(printer.device.finish(), PrinterCondition::done);
  EXPECT_TRUE(readFile(out) == expected);
}

// A trace pair to a command that reads nothing fails at the statement that
// the full pipe and ring did not take: the first, or the first taken and
// then the second. (Lines longer than the ring and the pipe, so that which
// one fails is fixed by their lengths, not by how far the writer has got.)
TEST(PrinterDevice, CommandTracePairFailsAtTheStatementNotTaken) {
  constexpr milliseconds kTimeout{300};
  const std::string small = kFactors + "\r\n";
  const std::string huge(3 * PipeWriter::kHoldLimit, 'h');
  struct Row {
    const char* name;
    std::string pair;
    std::size_t firstSize;
    ErrorSite site;
  };
  const Row rows[] = {
      {"first not taken", huge + small, huge.size(), kSite},
      {"first taken, second not", small + huge, small.size(), kOtherSite},
  };
  for (const Row& row : rows) {
    // Its output away from the suite's, which it would hold open past the test.
    RealPrinter printer("|exec sleep 30 >/dev/null 2>&1", kTimeout);
    ASSERT_FALSE(printer.echo(Statement().text("start").end())) << row.name;
    const std::string_view lines(row.pair);
    const auto error = test::raisedError([&] {
      printer.channel.echoLaidOutPair(lines.substr(0, row.firstSize), kSite, lines.substr(row.firstSize),
                                      kOtherSite);
    });
    ASSERT_TRUE(error.has_value()) << row.name;
    EXPECT_EQ(error->number, ErrorNumber::deviceTimeout) << row.name;
    EXPECT_EQ(error->site, row.site) << row.name;
    printer.channel.closePrinter();
  }
}

// A command that ends at once: no statement fails during the run, however
// soon it is seen to have gone (that would depend on its speed), and the end
// judges the job lost. Its end never shows as SIGPIPE, whatever the process
// does with that signal: here it is left at its default, which would kill.
TEST(PrinterDevice, CommandThatEndsIsJudgedAtTheEnd) {
  struct sigaction byDefault = {};
  struct sigaction previous = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGPIPE, &byDefault, &previous);
  RealPrinter printer("|exit 0");
  ASSERT_FALSE(printer.echo(Statement().text("start").end()));
  const std::string pair = kLine80.substr(0, 70) + "\r\n" + kFactors + "\r\n";
  const std::string_view lines(pair);
  std::optional<RunTimeError> error;
  for (int i = 0; i < 20000 && !error; ++i) {
    error = test::raisedError([&] {
      if (i % 2 == 0) {
        printer.channel.echoLaidOutPair(lines.substr(0, 72), kSite, lines.substr(72), kOtherSite);
      } else {
        printer.channel.echo(Statement().text(kLine80).end(), kSite);
      }
    });
  }
  EXPECT_FALSE(error.has_value());
  printer.channel.closePrinter();
  EXPECT_EQ(printer.device.finish(), PrinterCondition::otherFailure);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST(PrinterDevice, StalledTerminalIsDeviceTimeout) {
  Pty pty;  // its master is never read: the buffers fill and stay full
  RealPrinter printer(pty.slavePath(), kShortTimeout);
  const auto start = std::chrono::steady_clock::now();
  const auto error = printer.echoUntilFailure(Statement().text(kLine80).end(), 100000);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::deviceTimeout);
  EXPECT_GE(waited, kShortTimeout);
  printer.channel.closePrinter();
}

TEST(PrinterDevice, HungUpTerminalIsDeviceFault) {
  Pty pty;
  RealPrinter printer(pty.slavePath());
  ASSERT_FALSE(printer.echo(Statement().text(kFactors).end()));
  pty.closeMaster();
  const auto error = printer.echo(Statement().text(kFactors).end());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::deviceFault);
  printer.channel.closePrinter();
}

// The table the README documents: a failed write's errno, its run-time error.
TEST(PrinterDevice, WriteErrorsMapOntoTheirRunTimeErrors) {
  const std::pair<int, ErrorNumber> rows[] = {
      {ENOSPC, ErrorNumber::outOfPaper},       {EAGAIN, ErrorNumber::deviceTimeout},
      {ETIMEDOUT, ErrorNumber::deviceTimeout}, {EIO, ErrorNumber::deviceFault},
      {ENXIO, ErrorNumber::deviceUnavailable}, {ENODEV, ErrorNumber::deviceUnavailable},
      {EPIPE, ErrorNumber::deviceIOError},     {EBADF, ErrorNumber::deviceIOError},
  };
  for (const auto& [error, number] : rows) {
    EXPECT_EQ(printerError(conditionForWriteError(error)), number) << "errno " << error;
  }
}

// Read alike on every platform, but for the default printer.
TEST(PrinterSettings, FromTheEnvironmentValues) {
  struct Row {
    const char* printer;
    const char* timeout;
    std::string target;
    milliseconds wait;
  };
  const Row rows[] = {
      {nullptr, nullptr, "/dev/lp0", milliseconds(30000)},
      {"", "", "/dev/lp0", milliseconds(30000)},
      {"/dev/usb/lp0", "5", "/dev/usb/lp0", milliseconds(5000)},
      {"|lp -d office", "0.25", "|lp -d office", milliseconds(250)},
      {"/dev/ttyS0", "0", "/dev/ttyS0", milliseconds(0)},
      {nullptr, "-1", "/dev/lp0", milliseconds(30000)},
      {nullptr, "10s", "/dev/lp0", milliseconds(30000)},
      {nullptr, "nan", "/dev/lp0", milliseconds(30000)},
      {nullptr, "inf", "/dev/lp0", milliseconds(30000)},
      {nullptr, "1e9", "/dev/lp0", milliseconds(365LL * 24 * 3600 * 1000)},
  };
  for (const Row& row : rows) {
    const PrinterSettings settings = printerSettings(row.printer, row.timeout, kLinuxDefaultPrinter);
    EXPECT_EQ(settings.target, row.target);
    EXPECT_EQ(settings.timeout, row.wait) << (row.timeout ? row.timeout : "unset");
  }
}

}  // namespace
}  // namespace veskar
