// SPDX-License-Identifier: MIT
#include "console/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/raised_error.h"
#include "twins/memory_host.h"
#include "twins/memory_printer.h"

namespace veskar {
namespace {

// The places of the echoed statements, as a printer error reports them.
constexpr ErrorSite kSite{0x0852};
constexpr ErrorSite kNextSite{0x08C0};
constexpr ErrorSite kFailingSite{0x0A70};

using test::MemoryHost;
using test::MemoryPrinter;
using test::raisedError;

TEST(PrinterChannel, OpensAtItsFirstByteAndClosesOnce) {
  MemoryPrinter device;
  PrinterChannel printer(device);
  printer.closePrinter();
  EXPECT_EQ(device.opens, 0);
  EXPECT_EQ(device.closes, 0);

  // An echoed empty statement is the first byte: it opens the printer.
  printer.echo(Statement().end(), kSite);
  EXPECT_EQ(device.opens, 1);
  EXPECT_EQ(device.paper, "\r\n");
  printer.echo(Statement().text("IS PRIME").end(), kNextSite);
  EXPECT_EQ(device.opens, 1);
  EXPECT_EQ(device.paper, "\r\nIS PRIME\r\n");
  // Each statement reaches the device whole, in one write.
  EXPECT_EQ(device.writes, 2);

  printer.closePrinter();
  printer.closePrinter();
  EXPECT_EQ(device.closes, 1);
  EXPECT_FALSE(printer.isOpen());
  EXPECT_EQ(device.paper, "\r\nIS PRIME\r\n");  // closing sends nothing
}

// Texts of the layout cases; statements refer to them, so they must outlive them.
const std::string k70(70, 'a'), k10(10, 'b'), k11(11, 'b'), k50(50, 'p'), k77(77, 'q'), k78(78, 'e'),
    k80(80, 'f'), k170(170, 'x');
const std::string kCrInText = "ab\rcd";
const std::string kBackspace = std::string(79, 'a') + "\bbc";
const std::string kTab = std::string(79, 'a') + "\tb";
const std::string kBackspaceAtZero = "\b";

struct LayoutCase {
  const char* name;
  std::function<Statement()> statement;
  std::string paper;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PrinterLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrinterLayout, SendsExactBytes) {
  MemoryPrinter device;
  PrinterChannel printer(device);
  printer.echo(GetParam().statement(), kNextSite);
  EXPECT_EQ(device.paper, GetParam().paper);
  EXPECT_EQ(printer.column(), 0u);
}

const std::string kCrLf = "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, PrinterLayout,
    ::testing::Values(
        LayoutCase{"ItemsAndLineEnd", [] { return Statement().text("(").number(-5).text("X").end(); },
                   "(-5 X\r\n"},
        LayoutCase{"ItemThatDoesNotFitStartsANewLine", [] { return Statement().text(k70).text(k11).end(); },
                   k70 + kCrLf + k11 + kCrLf},
        // The 80th character is followed by CR LF at once, and the line end
        // adds its own: an empty line follows on paper.
        LayoutCase{"EightyCharactersBreakThenEnd", [] { return Statement().text(k70).text(k10).end(); },
                   k70 + k10 + kCrLf + kCrLf},
        LayoutCase{"NumberBlankInColumnEighty", [] { return Statement().text(k77).number(6).end(); },
                   k77 + " 6 " + kCrLf + kCrLf},
        LayoutCase{"LongItemBrokenAfterEveryEightieth", [] { return Statement().text(k170).end(); },
                   k170.substr(0, 80) + kCrLf + k170.substr(80, 80) + kCrLf + k170.substr(160) + kCrLf},
        LayoutCase{"CarriageReturnGetsLineFeedAndColumnZero",
                   [] { return Statement().text(kCrInText).text(k78).end(); },
                   "ab\r\ncd" + k78 + kCrLf + kCrLf},
        LayoutCase{"BackspaceStepsTheColumnBack", [] { return Statement().text(kBackspace).end(); },
                   kBackspace + kCrLf + kCrLf},
        LayoutCase{"BackspaceAtColumnZeroStaysThere",
                   [] { return Statement().text(kBackspaceAtZero).text(k80).end(); },
                   "\b" + k80 + kCrLf + kCrLf},
        LayoutCase{"OtherControlCharacterLeavesTheColumn", [] { return Statement().text(kTab).end(); },
                   kTab + kCrLf + kCrLf}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterChannel, ColumnIsSeparateFromTheScreen) {
  MemoryHost host;
  ScreenChannel screen(host);
  MemoryPrinter device;
  PrinterChannel printer(device);
  printString(screen, "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ", PrintSeparator::semicolon);

  // At screen column 41 a 50-character item would not fit; on paper it starts
  // at column 0 and does.
  printer.echo(Statement().text(k50).end(), kSite);
  EXPECT_EQ(device.paper, k50 + kCrLf);
  EXPECT_EQ(screen.column(), 41u);

  printer.echo(Statement().text(k50), kSite);  // left open
  printString(screen, "Y", PrintSeparator::endOfStatement);
  EXPECT_EQ(printer.column(), 50u);
  EXPECT_EQ(screen.column(), 0u);
}

// A statement left open is continued by the next one, through the fit rule
// from the column it left.
TEST(PrinterChannel, NextStatementContinuesAnOpenLine) {
  MemoryPrinter device;
  PrinterChannel printer(device);
  printer.echo(Statement().text(k50), kSite);
  printer.echo(Statement().text(k10).text(k50).end(), kNextSite);
  EXPECT_EQ(device.paper, k50 + k10 + kCrLf + k50 + kCrLf);
  printer.echo(Statement().text(k70), kSite);
  printer.echo(Statement().text(k10).end(), kNextSite);
  EXPECT_EQ(device.paper, k50 + k10 + kCrLf + k50 + kCrLf + k70 + k10 + kCrLf + kCrLf);
  EXPECT_EQ(printer.column(), 0u);
}

TEST(PrinterChannel, AbsentPrinterIsDeviceUnavailableBeforeAnyByte) {
  MemoryPrinter device;
  device.present = false;
  PrinterChannel printer(device);
  const auto error = raisedError([&] { printer.echo(Statement().text(k10).end(), kFailingSite); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, ErrorNumber::deviceUnavailable);
  EXPECT_EQ(error->site, kFailingSite);
  EXPECT_EQ(device.writesWhileClosed, 0);
  EXPECT_FALSE(printer.isOpen());
  printer.closePrinter();
  EXPECT_EQ(device.closes, 0);
}

struct FailureCase {
  const char* name;  // the case's test name, the same in every build
  PrinterCondition condition;
  ErrorNumber error;
  const char* report;  // the line that ends the run
};

// Printed by its name: its bytes hold pointers, which would put a different
// test name into every build.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class PrinterFailure : public ::testing::TestWithParam<FailureCase> {};

// The condition arrives in the middle of a line: the bytes before it are on
// paper, nothing after it is sent, the run ends with the condition's report,
// and the device is closed at the end.
TEST_P(PrinterFailure, EndsTheStatementWithItsError) {
  MemoryPrinter device;
  PrinterChannel printer(device);
  device.failFrom(3, GetParam().condition);
  const auto error = raisedError([&] { printer.echo(Statement().text("ABCDEFG").end(), kFailingSite); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, GetParam().error);
  EXPECT_EQ(error->site, kFailingSite);
  EXPECT_EQ(errorReportLine(error->number, error->site), GetParam().report);
  EXPECT_EQ(device.paper, "ABC");
  printer.closePrinter();
  EXPECT_EQ(device.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, PrinterFailure,
    ::testing::Values(FailureCase{"NotReady", PrinterCondition::notReady, ErrorNumber::deviceTimeout,
                                  "Device timeout in module VESKAR   at address 0ACC:0A70"},
                      FailureCase{"OutOfPaper", PrinterCondition::outOfPaper, ErrorNumber::outOfPaper,
                                  "Out of paper in module VESKAR   at address 0ACC:0A70"},
                      FailureCase{"WriteFault", PrinterCondition::writeFault, ErrorNumber::deviceFault,
                                  "Device fault in module VESKAR   at address 0ACC:0A70"},
                      FailureCase{"NoSuchUnit", PrinterCondition::noSuchUnit, ErrorNumber::deviceUnavailable,
                                  "Device unavailable in module VESKAR   at address 0ACC:0A70"},
                      FailureCase{"OtherFailure", PrinterCondition::otherFailure, ErrorNumber::deviceIOError,
                                  "Device I/O error in module VESKAR   at address 0ACC:0A70"},
                      FailureCase{"Refused", PrinterCondition::refused, ErrorNumber::deviceUnavailable,
                                  "Device unavailable in module VESKAR   at address 0ACC:0A70"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
