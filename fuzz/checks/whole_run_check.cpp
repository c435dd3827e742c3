// SPDX-License-Identifier: MIT
// A whole run of the dialogue, in-process, with the input bytes as a
// redirected standard input and standard output redirected too (a script
// driving the program).
//
// The printer is the program's printer channel on an in-memory device, which
// the bytes after the input's last NUL can make fail (printerScript).
//
// Invariants: the run's end closes an opened printer once and hands its job
// over once, after the close, whichever way the run ends, and the
// transcript, the exit status and the printer's bytes pass checkTranscript (transcript_check.h): the run ends
// in one of its three ways with the matching status and last line, nothing
// follows the end, and the printer got screen lines, exactly those a printer
// that never fails gets in the same run up to the failing byte.
//
// Work per run is bounded: the input is cut to 4096 bytes, and the run is
// given up (the input is not judged) once its output or the candidate pairs
// its searches may try pass a budget. The search visits only the candidate
// factors that divide the rounded coefficients, at most 1600 for any 32-bit
// value, but all of them up to the bound when a coefficient rounds to 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "checks/check.h"
#include "checks/transcript_check.h"
#include "console/fields.h"
#include "console/printer.h"
#include "console/runtime.h"
#include "factoring/program.h"
#include "twins/memory_host.h"
#include "twins/memory_printer.h"

namespace veskar::fuzz {
namespace {

constexpr std::size_t kLongestInput = 4096;

// The work a run may take before it is given up: candidate pairs tried by
// its searches, and output bytes.
constexpr double kPairBudget = 1e5;
constexpr std::size_t kOutputBudget = 1 << 18;

struct BudgetSpent {};

constexpr std::string_view kCoefficientPrompt = "ENTER A,B,C ? ";
constexpr std::array kCoefficientFields{FieldKind::number, FieldKind::number, FieldKind::number};

// Standard input and output both redirected (the echo is shown nowhere and
// no closing prompt is shown), with the work of the run watched.
class ScriptHost final : public test::MemoryHost {
 public:
  explicit ScriptHost(std::string_view input) : MemoryHost(input), inputSize_(input.size()) {}

  void writeOut(std::string_view bytes) override {
    MemoryHost::writeOut(bytes);
    if (out.size() > kOutputBudget) throw BudgetSpent{};
    watchProblems();
  }
  void pauseBriefly() override { fail("the closing prompt was shown with both streams redirected"); }

  std::size_t consumed() const { return inputSize_ - unread(); }

 private:
  // Before each search: the coefficients of the last entry line and the
  // maximum products line that comes right before the search.
  void watchProblems() {
    for (std::size_t end; (end = out.find("\r\n", scanned_)) != std::string::npos; scanned_ = end + 2) {
      const std::string_view line = std::string_view(out).substr(scanned_, end - scanned_);
      if (line.starts_with(kCoefficientPrompt)) {
        const ParsedLine parsed = parseLine(line.substr(kCoefficientPrompt.size()), kCoefficientFields);
        if (parsed.fault == LineFault::none) {
          A_ = parsed.values[0].number;
          C_ = parsed.values[2].number;
        }
      } else if (line.starts_with(" MAXIMUM POSSIBLE PRODUCTS CHECKED = ")) {
        pairs_ += pairsToTry(A_, C_);
        if (pairs_ > kPairBudget) throw BudgetSpent{};
      }
    }
  }

  // At most: the candidate loops pass 1 to |A*C| (and stop at 2^24).
  static double pairsToTry(Single a, Single c) {
    const double bound = std::fabs(static_cast<double>(a) * static_cast<double>(c));
    const double passes = bound < 1 ? 0 : std::min(std::floor(bound), 16777216.0);
    auto passing = [&](Single coefficient) {
      const double rounded = std::nearbyint(static_cast<double>(coefficient));
      if (rounded == 0) return passes;
      return std::fabs(rounded) >= 2147483648.0 ? 0.0 : std::min(passes, 1600.0);
    };
    return passing(a) * passing(c);
  }

  std::size_t inputSize_;
  std::size_t scanned_ = 0;
  Single A_ = 0.0f;
  Single C_ = 0.0f;
  double pairs_ = 0;
};

// The printer of the run, from the bytes after the input's last NUL (a NUL
// is only the bell key to the line editor): none of them, a printer that
// takes everything; else the first byte picks absent or one write condition,
// and the next two (least significant first) the byte from which every
// write answers it.
constexpr std::array kConditions{
    PrinterCondition::done,       PrinterCondition::notReady,   PrinterCondition::outOfPaper,
    PrinterCondition::writeFault, PrinterCondition::noSuchUnit, PrinterCondition::otherFailure,
    PrinterCondition::refused,
};

PrinterScript printerScript(std::string_view& input, test::MemoryPrinter& printer) {
  const std::size_t nul = input.rfind('\0');
  if (nul == std::string_view::npos) return {};
  const std::string_view setup = input.substr(nul + 1);
  input = input.substr(0, nul);
  auto byteAt = [&](std::size_t i) { return i < setup.size() ? static_cast<unsigned char>(setup[i]) : 0u; };
  const unsigned pick = byteAt(0) % (kConditions.size() + 1);
  if (pick == kConditions.size()) {
    printer.present = false;
    return {true, ErrorNumber::deviceUnavailable, 0};
  }
  if (kConditions[pick] == PrinterCondition::done) return {};
  const std::size_t failsAt = byteAt(1) | byteAt(2) << 8;
  printer.failFrom(failsAt, kConditions[pick]);
  return {true, printerError(kConditions[pick]), failsAt};
}

}  // namespace

CheckResult checkWholeRun(std::string_view input) {
  return runChecked([&] {
    input = input.substr(0, kLongestInput);
    test::MemoryPrinter device;
    const PrinterScript printerFailure = printerScript(input, device);
    ScriptHost host(input);
    int status = 0;
    try {
      status = runVeskar(host, device);
    } catch (const BudgetSpent&) {
      return;
    }
    const int opened = device.opens > 0 && device.present ? 1 : 0;
    if (device.closes != opened)
      fail("the printer was closed " + std::to_string(device.closes) + " times after " +
           std::to_string(opened) + " opens");
    require(device.finishes == 1, "the printer's job was not handed over exactly once");
    require(!device.isOpen && !device.finishedWhileOpen, "the printer was left open");
    require(host.runsBegun == 1 && host.runsEnded == 1, "the run's hold on the console was not ended once");
    // What a printer that never fails receives in the same run.
    std::string fullPaper = device.paper;
    if (printerFailure.failing) {
      test::MemoryPrinter working;
      ScriptHost again(input);
      try {
        runVeskar(again, working);
      } catch (const BudgetSpent&) {
        return;
      }
      fullPaper = working.paper;
    }
    const CheckResult transcript =
        checkTranscript({input, host.consumed(), host.out, device.paper, fullPaper, status, printerFailure});
    if (transcript) fail(*transcript);
  });
}

}  // namespace veskar::fuzz
