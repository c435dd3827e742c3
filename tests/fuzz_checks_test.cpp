// SPDX-License-Identifier: MIT
// The whole-run judge must reject a run that ends wrongly, or a fuzz run
// that finds nothing proves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "checks/transcript_check.h"
#include "support/session.h"

namespace veskar::fuzz {
namespace {

// A real run's transcript passes; the same transcript with one fault in it
// does not.
struct Mutation {
  const char* name;
  const char* input;
  // Changes the test's own copies in place, after the real transcript has passed. It gets neither
  // the consumed count nor the full paper, so both go on describing the real run.
  std::function<void(std::string& input, std::string& out, std::string& paper, int& status,
                     PrinterScript& printer)>
      mutate;
  PrinterScript printer{};  // the run's printer failure: absent, else a working in-memory printer
};

// Not named replace: std::replace, found through the std::string, would compete.
void replaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const std::size_t at = s.find(from);
  // A text that is not found is a fatal failure, but ASSERT_NE returns only from this helper: s
  // stays as it was and the caller goes on.
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

// Each case runs its input twice, once with the printer the case asks for and once with a working
// one, whose paper shows what a complete printout holds. The judge must accept the first run as it
// stands and must find a fault once mutate has changed the copies.
TEST(FuzzTranscriptCheck, RealRunsPassAndFaultyTranscriptsFail) {
  const Mutation mutations[] = {
      {"normal end with another status", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, int& s, auto&) { s = 62; }},
      {"normal end of a subnormal problem with another status", "0\r\n1E-45,1,1\r\nn\r\n",
       [](auto&, auto&, auto&, int& s, auto&) { s = kBreakExitStatus; }},
      {"output after the normal end", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { out += "\r\n"; }},
      {"continuing answer that ends the run", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replaceFirst(out, "(Y/N) ? n", "(Y/N) ?  yes"); }},
      {"rejected answer that ends the run", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replaceFirst(out, "(Y/N) ? n", "(Y/N) ? n,y"); }},
      {"break without a Ctrl-C byte", "0\r\n1,2\x03",
       [](auto& in, auto&, auto&, auto&, auto&) { in.back() = 'x'; }},
      {"break with the status of a normal end", "0\r\n1,2\x03",
       [](auto&, auto&, auto&, int& s, auto&) { s = 0; }},
      {"end of input with input left", "0\r\n1,2", [](auto& in, auto&, auto&, auto&, auto&) { in += "3"; }},
      {"report of another error than the status", "0\r\n1,2",
       [](auto&, auto&, auto&, int& s, auto&) { s = static_cast<int>(ErrorNumber::overflow); }},
      {"output after the report", "0\r\n1,2", [](auto&, auto& out, auto&, auto&, auto&) { out += "? "; }},
      {"number not in its text form", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) {
         // 5.0 has the same value as 5, so a check that compared only values would let it through.
         replaceFirst(out, " 1 X^2 + 5 X + 6 ", " 1 X^2 + 5.0 X + 6 ");
       }},
      {"number with a leading zero", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replaceFirst(out, "( 1 X + 2 )", "( 1 X + 02 )"); }},
      {"number past the largest Single", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto& out, auto&, auto&, auto&) { replaceFirst(out, "( 1 X + 2 )", "( 1 X + 4E+38 )"); }},
      {"printer lines the screen does not show in that order", "0\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto& paper, auto&, auto&) {
         // Both lines are on the screen, but with the heading before the factors, so looking for
         // each line by itself would not notice the swap.
         paper = "( 1 X + 2 )  ( 1 X + 3 )\r\n* FACTORS *\r\n";
       }},
      {"printer line the screen does not show", "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto& paper, auto&, auto&) { replaceFirst(paper, "* FACTORS *", "* FACTOR  *"); }},
      {"printer failure where the printer works",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, auto&, PrinterScript& p) { p = {}; },
       {true, ErrorNumber::deviceUnavailable, 0}},
      {"another printer failure than the printer's",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, auto&, PrinterScript& p) { p.error = ErrorNumber::outOfPaper; },
       {true, ErrorNumber::deviceUnavailable, 0}},
      {"printer bytes from the failing one on",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto& paper, auto&, auto&) { paper = "*"; },
       {true, ErrorNumber::deviceUnavailable, 0}},
      {"failing printer's bytes that a working printer does not get",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto& paper, auto&, PrinterScript& p) {
         // One byte on the paper agrees with a failure at offset 1, so the count is right and only
         // the byte itself differs from the full paper's first one.
         paper = "*";
         p.failsAt = 1;
       },
       {true, ErrorNumber::deviceUnavailable, 0}},
      {"printer failure before its failing byte",
       "2\r\n1,5,6\r\nn\r\n",
       [](auto&, auto&, auto&, auto&, PrinterScript& p) { p.failsAt = 5; },
       {true, ErrorNumber::deviceUnavailable, 0}},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    std::string input = m.input;
    test::MemoryHost host(input);
    // The cases with a printer failure run with no printer at all.
    test::MemoryPrinter device;
    // An absent printer takes no byte, which agrees with the failure at offset 0 in those cases.
    device.present = !m.printer.failing;
    const test::SessionResult session = test::runSession(host, device);
    std::string out = session.out;
    std::string paper = device.paper;
    int status = session.status;
    // Counted before the mutation. In the case with input left over, the run takes all 6 bytes and
    // mutate then appends a seventh, so consumed stays at 6 and one byte is unread.
    const std::size_t consumed = input.size() - host.unread();
    test::MemoryHost again(input);
    test::MemoryPrinter working;
    // Only the paper of this second run is used; its status and screen are dropped.
    test::runSession(again, working);
    std::string fullPaper = working.paper;
    PrinterScript printer = m.printer;
    const CheckResult real = checkTranscript({input, consumed, out, paper, fullPaper, status, printer});
    // Without this, a rejection below would prove nothing, since the judge might reject the real
    // run as well.
    EXPECT_FALSE(real.has_value()) << real.value_or("");
    m.mutate(input, out, paper, status, printer);
    // Any fault counts: which one the judge names is not compared with the case.
    EXPECT_TRUE(checkTranscript({input, consumed, out, paper, fullPaper, status, printer}).has_value());
  }
}

}  // namespace
}  // namespace veskar::fuzz
