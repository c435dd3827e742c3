// The line printer as the platform offers it: open (present or absent), write
// one byte answering a condition, close. The printer channel (printer.h) sits
// on this interface; tests put an in-memory twin behind it.
//
// On Linux the printer is VESKAR_PRINTER: the path of a character device
// (default /dev/lp0), or "|command", a shell command that receives the bytes
// on its standard input. VESKAR_PRINTER_TIMEOUT is how many seconds one byte
// may wait for the device before the write answers notReady.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <utility>

namespace veskar {

// The outcome of writing one byte.
enum class PrinterCondition {
  done,
  notReady,  // the device did not take the byte in time
  outOfPaper,
  writeFault,
  noSuchUnit,
  otherFailure,  // any other condition
  refused,       // the system rejected the request itself
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Opens the printer for output; false when it is absent or refused.
  virtual bool open() = 0;
  // Sends one byte of an open printer; returns once the device has taken it
  // or has answered a condition.
  virtual PrinterCondition write(unsigned char byte) = 0;
  // Closes an open printer; sends nothing.
  virtual void close() = 0;
};

struct PrinterSettings {
  static constexpr const char* kDefaultTarget = "/dev/lp0";
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

  std::string target = kDefaultTarget;  // a device path, or "|command"
  std::chrono::milliseconds timeout = kDefaultTimeout;
};

// The settings from the two variables' values (nullptr when unset). An empty
// printer value means the default; a timeout that is not a number of seconds
// from 0 up means the default timeout.
PrinterSettings printerSettings(const char* printer, const char* timeout);
PrinterSettings printerSettingsFromEnvironment();

// Maps the errno of a failed write onto its condition.
PrinterCondition conditionForWriteError(int error);

class LinuxPrinterDevice final : public PrinterDevice {
 public:
  explicit LinuxPrinterDevice(PrinterSettings settings) : settings_(std::move(settings)) {}
  ~LinuxPrinterDevice() override { close(); }
  LinuxPrinterDevice(const LinuxPrinterDevice&) = delete;
  LinuxPrinterDevice& operator=(const LinuxPrinterDevice&) = delete;

  bool open() override;
  PrinterCondition write(unsigned char byte) override;
  // For a command: ends its input and waits for it to finish the job.
  void close() override;

 private:
  bool openDevice(const std::string& path);
  bool startCommand(const std::string& command);
  ssize_t writeOnce(unsigned char byte);

  PrinterSettings settings_;
  int fd_ = -1;
  pid_t child_ = -1;  // the command, when the printer is one
  struct termios savedTermios_ {};
  bool termiosSaved_ = false;
};

}  // namespace veskar
