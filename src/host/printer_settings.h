// SPDX-License-Identifier: MIT
// The printer's two settings, read alike on every platform:
//   VESKAR_PRINTER          a device, or "|command"; unset or empty, the
//                           platform's own printer (/dev/lp0, LPT1)
//   VESKAR_PRINTER_TIMEOUT  seconds, a decimal number from 0 up (such as
//                           "0.25"); unset, empty, negative or not a number
//                           ("10s", "nan", "inf"), 30 s; past a year, a year
// The timeout is how long a byte may wait for the printer to take it, and
// how long the program end waits for a command to finish its job.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace veskar {

struct PrinterSettings {
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

  std::string target;  // a device, or "|command"
  std::chrono::milliseconds timeout = kDefaultTimeout;
};

// The timeout's seconds, or false where text is none.
inline bool parsePrinterSeconds(const char* text, std::chrono::milliseconds& out) {
  // A year is as long as anyone waits for one byte; it keeps the arithmetic
  // of the waits far from overflow.
  constexpr double kLongestSeconds = 365.0 * 24 * 3600;
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0) return false;
  out = std::chrono::milliseconds(static_cast<long long>(std::min(seconds, kLongestSeconds) * 1000.0));
  return true;
}

// The settings from the two variables' values (nullptr when unset).
inline PrinterSettings printerSettings(const char* printer, const char* timeout, const char* defaultPrinter) {
  PrinterSettings settings;
  settings.target = printer != nullptr && *printer != '\0' ? printer : defaultPrinter;
  std::chrono::milliseconds parsed{};
  if (parsePrinterSeconds(timeout, parsed)) settings.timeout = parsed;
  return settings;
}

inline PrinterSettings printerSettingsFromEnvironment(const char* defaultPrinter) {
  return printerSettings(std::getenv("VESKAR_PRINTER"), std::getenv("VESKAR_PRINTER_TIMEOUT"),
                         defaultPrinter);
}

}  // namespace veskar
