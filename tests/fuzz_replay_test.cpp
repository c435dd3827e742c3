// SPDX-License-Identifier: MIT
// Replays the fuzz targets' seed corpora and saved regression inputs
// (fuzz/corpus/<target>/, fuzz/regressions/<target>/) through the same
// invariant checks the fuzzers run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "checks/check.h"

namespace veskar::fuzz {

// Stays outside the unnamed namespace below: GoogleTest finds it by argument-dependent lookup,
// which would not look in there.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

namespace {

namespace fs = std::filesystem;

// Returns an empty list for a missing directory, where directory_iterator would throw.
// Subdirectories are not entered, and the order is whatever the file system gives. A .gitkeep is
// left out, or a directory holding nothing else would count as having inputs.
std::vector<fs::path> inputsIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") files.push_back(entry.path());
  return files;
}

// Binary mode keeps bytes such as CR LF as they were saved.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EverySavedInputKeepsTheInvariants) {
  const Target& target = GetParam();
  const fs::path fuzzDir = fs::path(VESKAR_SOURCE_DIR) / "fuzz";
  const std::vector<fs::path> seeds = inputsIn(fuzzDir / "corpus" / target.name);
  // Without this a missing corpus would pass, as the loop below would have nothing to check.
  // Regressions may be absent.
  ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
  std::vector<fs::path> inputs = inputsIn(fuzzDir / "regressions" / target.name);
  inputs.insert(inputs.end(), seeds.begin(), seeds.end());
  for (const fs::path& file : inputs) {
    const CheckResult failure = target.check(contents(file));
    EXPECT_FALSE(failure.has_value()) << file << ": " << failure.value_or("");
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // Becomes part of the test's name, so it must be unique and made of
                           // letters, digits or underscores; the same name selects the
                           // directories.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace veskar::fuzz
