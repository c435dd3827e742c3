// SPDX-License-Identifier: MIT
// The exit statuses are listed once in the code; the man page's EXIT STATUS
// section and the README's table must list the same statuses, in the same
// order, each described starting with the table's meaning. The usage text
// made from the table ends with the man page's bug-report address.
#include "factoring/exit_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "factoring/usage.h"

namespace veskar {
namespace {

using Listing = std::vector<std::pair<int, std::string>>;

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(VESKAR_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The lines from the one that equals first up to (not including) the next
// one that starts with stop.
std::vector<std::string> section(const std::string& text, const std::string& first, const std::string& stop) {
  std::istringstream lines(text);
  std::vector<std::string> out;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (inside && line.starts_with(stop)) break;
    if (inside) out.push_back(line);
    if (line == first) inside = true;
  }
  return out;
}

// Roff text as it reads: no font requests, "\-" a minus.
std::string plainRoff(std::string line) {
  for (const char* request : {".B ", ".I ", ".BR ", ".IR "}) {
    if (line.starts_with(request)) line.erase(0, std::string(request).size());
  }
  line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
  line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(line, std::regex("\""), "");
}

// ".TP", ".B <status>", then its description up to the next paragraph.
Listing manPageStatuses(const std::string& page) {
  Listing out;
  const std::vector<std::string> lines = section(page, ".SH EXIT STATUS", ".SH ");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch status;
    if (lines[i] != ".TP" || !std::regex_match(lines[i + 1], status, std::regex(R"(\.B (\d+))"))) continue;
    std::string text;
    for (std::size_t j = i + 2;
         j < lines.size() && !lines[j].starts_with(".TP") && !lines[j].starts_with(".PP"); ++j) {
      text += (text.empty() ? "" : " ") + plainRoff(lines[j]);
    }
    out.emplace_back(std::stoi(status[1]), text);
  }
  return out;
}

// "| <status> | <meaning> |" rows of the Exit status section.
Listing readmeStatuses(const std::string& readme) {
  Listing out;
  for (const std::string& line : section(readme, "## Exit status", "## ")) {
    std::smatch row;
    if (std::regex_match(line, row, std::regex(R"(\| (\d+) \| (.*) \|)")))
      out.emplace_back(std::stoi(row[1]), row[2]);
  }
  return out;
}

void expectListsTheTable(const Listing& listed, const std::string& where) {
  ASSERT_EQ(listed.size(), kExitStatuses.size()) << where;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].first, kExitStatuses[i].status) << where << ", entry " << i;
    EXPECT_TRUE(listed[i].second.starts_with(kExitStatuses[i].meaning))
        << where << ": status " << listed[i].first << " is \"" << listed[i].second << "\", the code says \""
        << kExitStatuses[i].meaning << "\"";
  }
}

TEST(ExitStatuses, ManPageListsTheTable) {
  expectListsTheTable(manPageStatuses(sourceFile("docs/veskar.1.in")), "man page");
}

TEST(ExitStatuses, ReadmeListsTheTable) {
  expectListsTheTable(readmeStatuses(sourceFile("README.md")), "README");
}

// Each statement of the table itself: ascending, once each, and a run-time
// error's status is its number with its report's text.
TEST(ExitStatuses, TableIsAscendingAndErrorsAreTheirNumbers) {
  for (std::size_t i = 1; i < kExitStatuses.size(); ++i)
    EXPECT_LT(kExitStatuses[i - 1].status, kExitStatuses[i].status);
  for (const ExitStatus& entry : kExitStatuses) {
    if (!entry.error) continue;
    EXPECT_EQ(entry.status, static_cast<int>(*entry.error));
    EXPECT_EQ(entry.meaning, errorText(*entry.error));
  }
  EXPECT_EQ(kExitStatuses.back().status, kBreakExitStatus);
}

TEST(Usage, EndsWithTheBugReportAddressOfTheManPage) {
  const std::string usage = usageText("/dev/lp0");
  const std::string contact = VESKAR_CONTACT;
  EXPECT_TRUE(usage.ends_with("\nReport bugs to the veskar developers <" + contact + ">.\n")) << usage;
  // The man page's BUGS section names the same address (filled in by the
  // build) for the same people.
  const std::vector<std::string> bugs = section(sourceFile("docs/veskar.1.in"), ".SH BUGS", ".SH ");
  std::string text;
  for (const std::string& line : bugs) text += line + "\n";
  EXPECT_NE(text.find("Report bugs to\n.MT @VESKAR_CONTACT@\nthe veskar developers\n"), std::string::npos)
      << text;
}

TEST(Usage, ListsEveryStatusOnLinesOfAtMost79Characters) {
  const std::string usage = usageText("/dev/lp0");
  std::istringstream lines(usage);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79U) << line;
    joined += line + " ";
  }
  for (const ExitStatus& entry : kExitStatuses) {
    EXPECT_NE(joined.find(std::to_string(entry.status) + " " + std::string(entry.meaning)), std::string::npos)
        << entry.status;
  }
}

struct ArgumentCase {
  std::vector<const char*> argv;
  const char* unexpected;
};

// The argument a usage error names: the wrong one, not a right option before
// it.
TEST(Usage, ErrorNamesTheArgumentThatIsWrong) {
  const std::vector<ArgumentCase> cases = {
      {{"veskar", "extra"}, "extra"},
      {{"veskar", "--help", "extra"}, "extra"},
      {{"veskar", "--version", "--help"}, "--help"},
      {{"veskar", "-h"}, "-h"},
      {{"veskar", "extra", "--help"}, "extra"},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_STREQ(unexpectedArgument(static_cast<int>(c.argv.size()), c.argv.data()), c.unexpected)
        << c.argv[1] << " (" << c.argv.size() << " words)";
  }
}

}  // namespace
}  // namespace veskar
