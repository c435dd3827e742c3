// The fuzz targets' judges must reject what the program cannot write, or a
// fuzz run that finds nothing proves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "checks/line_shapes.h"
#include "checks/transcript_check.h"
#include "support/session.h"

namespace veskar::fuzz {
namespace {

TEST(FuzzLineShapes, NumberTextsAsTheProgramPrintsThem) {
  for (const char* good : {" 0",
                           " 1",
                           "-1",
                           " 2.5",
                           " .5",
                           "-.25",
                           " .3333333",
                           " 3.333334E-02",
                           " .0000001",
                           " 1.5E-07",
                           " 1E-08",
                           " 123.456",
                           " 13",
                           " 9999999",
                           " 1E+07",
                           "-1.6E+07",
                           " 1.234568E+07",
                           " 1.401298E-45",
                           " 3.4E+38",
                           " 1000000"})
    EXPECT_TRUE(isNumberText(good)) << good;
  for (const char* bad :
       {"-0",       " 0.5",     " 1.0",          " 1.",   " 01", " 12345678", " 10000000",      " 1E+00",
        " 1.0E+07", " 1.5E+03", " .00000015",    "1",     " ",   " 1e+07",    " 1.2345678E+07", "+1",
        " 1E+7",    " 1.5E+39", " 12.34567E+07", " 1E-46"})
    EXPECT_FALSE(isNumberText(bad)) << bad;
}

TEST(FuzzLineShapes, LinesAreClassifiedOrRejected) {
  struct Case {
    std::string_view line;
    LineKind kind;
  };
  for (const Case& c : {
           Case{" MAXIMUM POSSIBLE PRODUCTS CHECKED =  576 ", LineKind::maxProducts},
           Case{" 1000  PRODUCTS CHECKED SO FAR", LineKind::progress},
           Case{" 1.0001E+07  PRODUCTS CHECKED SO FAR", LineKind::progress},
           Case{" 1 X^2  -5 X + 6 ", LineKind::productLine},
           Case{"-1 X^2  -5 X  -6 ", LineKind::productLine},
           Case{" FACTORS: (-1 X + 1 )  (-1 X + 6 )", LineKind::traceFactors},
           Case{"( 1 X + 2 )  (-1 X  -3 )", LineKind::factorLine},
           Case{" 1 X^2 + -5 X +  7  IS PRIME", LineKind::primeLine},
           Case{"ENTER A,B,C ? 1,\x01"
                "2",
                LineKind::coefficientPrompt},
           Case{"Overflow in module VESKAR   at address 0ACC:02DE", LineKind::errorReport},
       }) {
    const auto got = classifyScreenLine(c.line);
    ASSERT_TRUE(got.has_value()) << c.line;
    EXPECT_EQ(got->kind, c.kind) << c.line;
  }
  for (const char* bad : {
           " 1 X^2 + -5 X + 6 ",            // " +" before a negative number
           " 1 X^2 +  5 X + 6 ",            // "  " before a positive one
           " 1 X^2 + 5 X + 6",              // no blank after the last number
           "( 1 X + 2 ) ( 1 X + 3 )",       // one blank between the factors
           " 15  PRODUCTS CHECKED SO FAR",  // not a reporting point
           " 1500  PRODUCTS CHECKED SO FAR",
           " MAXIMUM POSSIBLE PRODUCTS CHECKED = -576 ",
           "Overflow in module VESKAR   at address 0acc:02de",
           "ENTER A,B,C ? 1\b",  // a byte the line editor never keeps
           "FORM MUST BE AX^2 + BX + C ",
       })
    EXPECT_FALSE(classifyScreenLine(bad).has_value()) << bad;
}

// A real run's transcript passes; the same transcript with one fault in it
// does not.
struct Mutation {
  const char* name;
  const char* input;
  std::function<void(std::string& input, std::string& out, std::string& paper, int& status,
                     PrinterScript& printer)>
      mutate;
  PrinterScript printer{};  // the run's printer failure: absent, else a working in-memory printer
};

void replace(std::string& s, std::string_view from, std::string_view to) {
  const std::size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

TEST(FuzzTranscriptCheck, RealRunsPassAndFaultyTranscriptsFail) {
  const Mutation mutations[] = {
      {"redo line missing", "0\r\n1,2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replace(out, "Redo from start\r\n", ""); }},
      {"fault message missing", "0\r\n1E39,1,1\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replace(out, "\r\nOverflow\r\n", "\r\n"); }},
      {"normal end with another status", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, int& s, auto&) { s = 62; }},
      {"output after the normal end", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { out += "\r\n"; }},
      {"continuing answer that ends the run", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replace(out, "(Y/N) ? n", "(Y/N) ? yes"); }},
      {"break without a Ctrl-C byte", "0\r\n1,2\x03",
       [](auto& in, auto&, auto&, auto&, auto&) { in.back() = 'x'; }},
      {"end of input with input left", "0\r\n1,2", [](auto& in, auto&, auto&, auto&, auto&) { in += "3"; }},
      {"end of input reported at the wrong entry", "0\r\n1,2",
       [](auto&, auto& out, auto&, auto&, auto&) { replace(out, "0ACC:01A6", "0ACC:0112"); }},
      {"product line with a wrong sign text", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) {
         replace(out, " 1 X^2 + 5 X + 6 ", " 1 X^2 + -5 X + 6 ");
       }},
      {"problem without its figure", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) {
         replace(out, " MAXIMUM POSSIBLE PRODUCTS CHECKED =  576 \r\n", "");
       }},
      {"problem with two outcomes", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) {
         replace(out, "( 1 X + 2 )", "( 1 X + 2 )  ( 1 X + 3 )\r\n( 1 X + 2 )");
       }},
      {"printer lines with flag 0", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto& paper, auto&, auto&) { paper = "***********\r\n"; }},
      {"no printer lines with flag 2", "1\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replace(out, "PRINTER ? 1", "PRINTER ? 2"); }},
      {"printer failure where the printer works",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, auto&, PrinterScript& p) { p = {}; },
       {true, ErrorNumber::deviceUnavailable, 0}},
      {"another printer failure than the printer's",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, auto&, PrinterScript& p) { p.error = ErrorNumber::outOfPaper; },
       {true, ErrorNumber::deviceUnavailable, 0}},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    std::string input = m.input;
    testing::MemoryHost host(input);
    // The cases with a printer failure run with no printer at all.
    testing::MemoryPrinter device;
    device.present = !m.printer.failing;
    const testing::SessionResult session = testing::runSession(host, device);
    std::string out = session.out;
    std::string paper = device.paper;
    int status = session.status;
    const std::size_t consumed = input.size() - host.unread();
    PrinterScript printer = m.printer;
    const CheckResult real = checkTranscript({input, consumed, out, paper, status, printer});
    EXPECT_FALSE(real.has_value()) << real.value_or("");
    m.mutate(input, out, paper, status, printer);
    EXPECT_TRUE(checkTranscript({input, consumed, out, paper, status, printer}).has_value());
  }
}

}  // namespace
}  // namespace veskar::fuzz
