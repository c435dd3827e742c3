// SPDX-License-Identifier: MIT
// The terminal key decoder: any byte stream, however it arrives.
//
// Input: the first byte holds the terminal's encoding (bit 0: UTF-8) and how
// the rest arrives (bits 1 to 7: k; k = 0 byte by byte without a pause, else
// in chunks of k bytes with a pause after each). Invariants: the stream is
// cut into keys and swallowed sequences that together hold every byte once,
// in order; no decode after a pause asks for more; a key of one byte is that
// byte; and without pauses the keys are the same whether the bytes come one
// at a time or all at once (a key never depends on bytes after it).
#include <string>
#include <vector>

#include "checks/check.h"
#include "editor/key_decoder.h"

namespace veskar::fuzz {
namespace {

struct Unit {
  DecodeStatus status;
  Key key;
  std::size_t length;

  bool operator==(const Unit&) const = default;
};

std::string describe(const std::vector<Unit>& units) {
  std::string out;
  for (const Unit& u : units) {
    out += u.status == DecodeStatus::key
               ? "key(" + std::to_string(static_cast<int>(u.key.name)) + "," + std::to_string(u.key.code) +
                     "," + std::to_string(u.key.mods) + ")"
               : std::string("swallowed");
    out += "/" + std::to_string(u.length) + " ";
  }
  return out;
}

// Decodes what has arrived; after a pause (final) nothing may be left
// pending. Returns the bytes still waiting for more.
std::string decodeArrived(std::string pending, bool final, bool utf8, std::vector<Unit>& units) {
  while (!pending.empty()) {
    const Decoded d = decodeKey(pending, final, utf8);
    if (d.status == DecodeStatus::needMore) {
      if (final) fail("a decode after a pause asked for more: " + quotedBytes(pending));
      require(d.length == 0, "needMore consumed bytes");
      return pending;
    }
    if (!(d.length >= 1 && d.length <= pending.size()))
      fail("a decode took " + std::to_string(d.length) + " of " + std::to_string(pending.size()) +
           " bytes: " + quotedBytes(pending));
    const std::string_view unit = std::string_view(pending).substr(0, d.length);
    if (d.status == DecodeStatus::key && d.length == 1) {
      const auto byte = static_cast<unsigned char>(unit[0]);
      if (!(d.key.name == (byte == 127 ? KeyName::backspace : KeyName::byte) && d.key.mods == 0 &&
            (byte == 127 || d.key.code == byte)))
        fail("the one-byte key " + quotedBytes(unit) + " decoded as another key");
    }
    units.push_back({d.status, d.status == DecodeStatus::key ? d.key : Key{}, d.length});
    pending.erase(0, d.length);
  }
  return pending;
}

std::size_t totalLength(const std::vector<Unit>& units) {
  std::size_t total = 0;
  for (const Unit& u : units) total += u.length;
  return total;
}

// The bytes arriving in chunks of chunk bytes (0: one at a time), with a
// pause after every chunk when pauses is set, and at the end.
std::vector<Unit> decodeStream(std::string_view stream, std::size_t chunk, bool pauses, bool utf8) {
  std::vector<Unit> units;
  std::string pending;
  const std::size_t step = chunk == 0 ? 1 : chunk;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    pending += stream.substr(at, step);
    pending = decodeArrived(pending, pauses, utf8, units);
  }
  decodeArrived(pending, true, utf8, units);
  return units;
}

}  // namespace

CheckResult checkKeyDecoder(std::string_view input) {
  return runChecked([&] {
    if (input.empty()) return;
    const auto flags = static_cast<unsigned char>(input[0]);
    const bool utf8 = flags & 1;
    const std::size_t chunk = flags >> 1;
    const std::string_view stream = input.substr(1);
    if (chunk != 0) {
      const std::vector<Unit> units = decodeStream(stream, chunk, true, utf8);
      if (totalLength(units) != stream.size())
        fail("the keys do not hold every byte once: " + describe(units));
      return;
    }
    const std::vector<Unit> oneByOne = decodeStream(stream, 1, false, utf8);
    const std::vector<Unit> allAtOnce = decodeStream(stream, stream.size(), false, utf8);
    if (totalLength(oneByOne) != stream.size())
      fail("the keys do not hold every byte once: " + describe(oneByOne));
    if (oneByOne != allAtOnce)
      fail("one byte at a time gives " + describe(oneByOne) + ", all at once " + describe(allAtOnce));
  });
}

}  // namespace veskar::fuzz
