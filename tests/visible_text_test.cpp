// SPDX-License-Identifier: MIT
// Outside text quoted in a message: nothing a terminal acts on gets through.
#include "host/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace veskar {
namespace {

TEST(VisibleText, EscapesWhatATerminalWouldActOn) {
  const std::pair<std::string, std::string> rows[] = {
      {"lp -d office", "lp -d office"},
      {"\x1b]0;title\x07", "\\e]0;title\\a"},              // ESC, BEL: a window title
      {"ok\r\nveskar: forged", "ok\\r\\nveskar: forged"},  // CR, LF: a line of its own
      {"tab\tff\fvt\vbs\b", "tab\\tff\\fvt\\vbs\\b"},
      {std::string("nul\0one\x01us\x1f", 11), "nul\\x00one\\x01us\\x1F"},
      {"del\x7f", "del\\x7F"},
      {"\"quoted\" and \\", "\\\"quoted\\\" and \\\\"},
      {"csi\xc2\x9b"
       "2J nel\xc2\x85",
       "csi\\u009B2J nel\\u0085"},                                                 // C1 controls in UTF-8
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac"},  // other UTF-8 stays
      {"lone \xc2", "lone \xc2"},
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(visibleText(text), shown) << shown;
}

}  // namespace
}  // namespace veskar
