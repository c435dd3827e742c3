// SPDX-License-Identifier: MIT
// The programs a test drives (tmux, Xvfb, xterm, xdotool) are looked up once
// and then run by the path found, so that a test either runs the very tool it
// checked or is skipped naming what is missing, whatever PATH it inherits.
#pragma once

#include <string>

namespace veskar::test {

// The full path of an executable NAME in a directory of PATH (/usr/bin:/bin
// when PATH is unset); empty when there is none.
std::string findTool(const std::string& name);

}  // namespace veskar::test
