// SPDX-License-Identifier: MIT
// Where a test makes its scratch directories: TMPDIR (or /tmp), as every
// program on the machine does.
#pragma once

#include <cstddef>
#include <filesystem>

namespace veskar::test {

// The directory to make a scratch directory in that will hold a Unix socket
// whose path below it is `below` bytes long: TMPDIR, unless that path would
// pass what a socket address holds (107 bytes); then /tmp.
std::filesystem::path socketScratchBase(std::size_t below);

}  // namespace veskar::test
