// SPDX-License-Identifier: MIT
#include "posix/printer_linux.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "posix/printer_command.h"
#include "posix/printer_terminal_guard.h"

namespace veskar {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Devices that offer no readiness report answer poll at once; a write that
// still finds them busy waits this long before it tries again.
constexpr milliseconds kBusyRetry{10};

// The parallel-port driver and the USB printer driver: they take the
// abort-on-error control.
bool isPrinterDriver(dev_t device) {
  const unsigned majorNumber = major(device);
  return majorNumber == LP_MAJOR || (majorNumber == USB_CHAR_MAJOR && minor(device) < 16);
}

void sleepFor(milliseconds duration) {
  timespec pause{};
  pause.tv_sec = static_cast<time_t>(duration.count() / 1000);
  pause.tv_nsec = static_cast<long>(duration.count() % 1000) * 1'000'000;
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// A character device: a printer, a serial line or a terminal.
class DeviceFile final : public PrinterDevice {
 public:
  DeviceFile(std::string path, milliseconds timeout) : path_(std::move(path)), timeout_(timeout) {}
  ~DeviceFile() override { close(); }
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;

  bool open() override;
  PrinterCondition write(std::string_view bytes) override;
  void close() override;
  bool hasJob() const override { return false; }
  PrinterCondition finish() override { return PrinterCondition::done; }

 private:
  PrinterCondition writeByte(unsigned char byte);

  const std::string path_;
  const milliseconds timeout_;
  int fd_ = -1;
  struct termios savedTermios_ {};
  bool termiosSaved_ = false;
};

bool DeviceFile::open() {
  if (fd_ >= 0) return true;
  // Non-blocking: neither the open (a serial line waiting for its carrier)
  // nor a write (a printer that is off-line) may hang the run.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (::isatty(fd) == 1 && ::tcgetattr(fd, &savedTermios_) == 0) {
    termiosSaved_ = true;
    struct termios raw = savedTermios_;
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);  // bytes reach the line unchanged
    guardPrinterTerminal(fd, savedTermios_);
    ::tcsetattr(fd, TCSANOW, &raw);
  } else if (isPrinterDriver(st.st_rdev)) {
    // Report paper out and off-line as errors instead of waiting for them.
    ::ioctl(fd, LPABORT, 1);
  }
  fd_ = fd;
  return true;
}

PrinterCondition DeviceFile::write(std::string_view bytes) {
  if (fd_ < 0) return PrinterCondition::refused;
  for (const char c : bytes) {
    const PrinterCondition condition = writeByte(static_cast<unsigned char>(c));
    if (condition != PrinterCondition::done) return condition;
  }
  return PrinterCondition::done;
}

PrinterCondition DeviceFile::writeByte(unsigned char byte) {
  const auto deadline = steady_clock::now() + timeout_;
  bool pollSaidReady = false;
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return PrinterCondition::done;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return conditionForWriteError(errno);

    // Busy: wait until the device can take the byte or the time is up.
    auto remaining = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
    if (remaining.count() <= 0) return PrinterCondition::notReady;
    if (pollSaidReady) {
      sleepFor(std::min(remaining, kBusyRetry));
      remaining = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
      if (remaining.count() <= 0) return PrinterCondition::notReady;
    }
    pollfd watch{fd_, POLLOUT, 0};
    const int waitMs = static_cast<int>(std::min<long long>(remaining.count(), INT_MAX));
    const int ready = ::poll(&watch, 1, waitMs);
    if (ready < 0 && errno != EINTR) return conditionForWriteError(errno);
    if (ready == 0) return PrinterCondition::notReady;
    // Ready, or an error or hang-up that the next write reports.
    pollSaidReady = ready > 0;
  }
}

void DeviceFile::close() {
  if (fd_ < 0) return;
  if (termiosSaved_) {
    ::tcsetattr(fd_, TCSANOW, &savedTermios_);
    releasePrinterTerminal();
    termiosSaved_ = false;
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace

PrinterCondition conditionForWriteError(int error) {
  switch (error) {
    case ENOSPC:  // the parallel-port driver's answer for paper out
      return PrinterCondition::outOfPaper;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
      return PrinterCondition::notReady;
    case EIO:  // printer off-line or in error; a terminal that hung up
      return PrinterCondition::writeFault;
    case ENXIO:
    case ENODEV:
      return PrinterCondition::noSuchUnit;
    default:  // EPIPE (the command ended) among them
      return PrinterCondition::otherFailure;
  }
}

LinuxPrinterDevice::LinuxPrinterDevice(const PrinterSettings& settings) {
  const std::string& target = settings.target;
  if (!target.empty() && target[0] == '|') {
    chosen_ = std::make_unique<PrinterCommand>(target.substr(1), settings.timeout);
  } else {
    chosen_ = std::make_unique<DeviceFile>(target, settings.timeout);
  }
}

}  // namespace veskar
