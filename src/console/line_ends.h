// SPDX-License-Identifier: MIT
// Whether redirected input ran an entry on over lines ended by LF alone.
//
// Only CR ends an entry; a LF is ignored. A file written with LF line ends
// (what printf '0\n' and most editors give) therefore runs every line into
// one entry until the input ends, and the run ends with "Input past end of
// file", which reads like a fault of the program. When that is the cause,
// the end of the run says so on standard error.
#pragma once

#include <string_view>

namespace veskar {

// The line for standard error (with its LF) after the report of an input
// that ran out over LF-ended lines.
inline constexpr std::string_view kLineEndHint =
    "veskar: input lines end with CR (a line ended by LF alone does not end an entry); "
    "convert with: sed 's/$/\\r/' (see veskar --help)\n";

// Fed each byte of redirected input as the line editor reads it, and told
// when an entry starts. A LF right after a CR belongs to a CR LF line end
// (the CR ended the entry before it); any other LF ended a line that did not
// end the entry.
class LineEndWatch {
 public:
  void entryStarts() { bareLineFeed_ = false; }
  void byteRead(char byte) {
    if (byte == '\n' && previous_ != '\r') bareLineFeed_ = true;
    previous_ = byte;
  }
  // The entry being read holds a LF that no CR came right before.
  bool entryRanOverLineFeed() const { return bareLineFeed_; }

 private:
  char previous_ = 0;  // the byte before, across entries; none at the start
  bool bareLineFeed_ = false;
};

}  // namespace veskar
