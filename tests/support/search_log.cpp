// SPDX-License-Identifier: MIT
#include "support/search_log.h"

#include <bit>
#include <cstdio>

namespace veskar::test {

// Logs the events of a search and compares or describes them. Each SearchLog callback counts its
// event and hands it to add, which stores it while there is room and otherwise folds it into the
// digest, so two long searches can be compared by their kept events, counters and digest.
bool sameBits(Single a, Single b) {
  // Comparing bits tells 0.0f from -0.0f and lets a NaN equal an identical NaN, unlike == on
  // floats.
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameCandidate(const Candidate& a, const Candidate& b) {
  return sameBits(a.P1, b.P1) && sameBits(a.Q1, b.Q1) && sameBits(a.P2, b.P2) && sameBits(a.Q2, b.Q2) &&
         sameBits(a.productA, b.productA) && sameBits(a.productC, b.productC) &&
         sameBits(a.middleTerm, b.middleTerm);
}

bool operator==(const SearchEvent& a, const SearchEvent& b) {
  if (a.kind != b.kind) return false;
  return a.kind == SearchEvent::Kind::progressLine ? sameBits(a.count, b.count)
                                                   : sameCandidate(a.candidate, b.candidate);
}

std::string describe(const Candidate& k) {
  // Nine significant digits are enough to print any two different floats differently.
  char text[200];
  std::snprintf(text, sizeof text, "(%.9g X + %.9g)(%.9g X + %.9g) products %.9g %.9g %.9g", k.P1, k.P2, k.Q1,
                k.Q2, k.productA, k.middleTerm, k.productC);
  return text;
}

std::string describe(const SearchEvent& event) {
  if (event.kind == SearchEvent::Kind::progressLine) return "progress " + std::to_string(event.count);
  return "rejected " + describe(event.candidate);
}

void SearchLog::add(const SearchEvent& event) {
  if (events.size() < kept_) {
    events.push_back(event);
    return;
  }
  auto mix = [&](std::uint64_t word) {
    digest ^= word;
    digest *= 1099511628211ull;
  };
  // The order of the words counts, since each is XORed in before a multiplication.
  mix(static_cast<std::uint64_t>(event.kind));
  const Candidate& k = event.candidate;
  for (const Single s : {event.count, k.P1, k.Q1, k.P2, k.Q2, k.productA, k.productC, k.middleTerm})
    mix(std::bit_cast<std::uint32_t>(s));
}

void SearchLog::progressLine(Single checkedCount) {
  ++progressLines;
  add({SearchEvent::Kind::progressLine, checkedCount, {}});
}

void SearchLog::rejected(const Candidate& candidate) {
  ++rejections;
  add({SearchEvent::Kind::rejected, 0.0f, candidate});
}

}  // namespace veskar::test
