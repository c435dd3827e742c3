// SPDX-License-Identifier: MIT
#include "factoring/trace_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace veskar {
namespace {

// Both lines at their longest: 50 and 78 characters, each with CR LF, and
// room for a number's whole array past the end.
constexpr std::size_t kPairRoom = 2 * 80 + 4 + sizeof(NumberText::text);

class Writer {
 public:
  explicit Writer(char* at) : at_(at) {}
  void text(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  // The whole array is copied, a fixed size, and what follows the text is
  // written over next.
  void number(const NumberText& t) {
    std::memcpy(at_, t.text, sizeof t.text);
    at_ += t.length;
  }
  // The sign text before a term: " +" for a positive value, else two blanks.
  void sign(Single value) { text(value > 0.0f ? " +" : "  "); }
  char* at() const { return at_; }

 private:
  char* at_;
};

}  // namespace

const NumberText& TraceLines::Kept::of(Single v, NumberTexts& texts) {
  if (!valid || std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(value)) {
    value = v;
    text = texts.of(v);
    valid = true;
  }
  return text;
}

std::size_t TraceLines::layOut(const Candidate& k, std::string& out) {
  char pair[kPairRoom];
  Writer w(pair);
  w.number(productA_.of(k.productA, texts_));
  w.text("X^2");
  w.sign(k.middleTerm);
  w.number(texts_.of(k.middleTerm));
  w.text("X");
  w.sign(k.productC);
  w.number(productC_.of(k.productC, texts_));
  w.text("\r\n");
  const auto first = static_cast<std::size_t>(w.at() - pair);
  w.text(" FACTORS: (");
  w.number(p1_.of(k.P1, texts_));
  w.text("X");
  w.sign(k.P2);
  w.number(texts_.of(k.P2));
  w.text(")  (");
  w.number(q1_.of(k.Q1, texts_));
  w.text("X");
  w.sign(k.Q2);
  w.number(texts_.of(k.Q2));
  w.text(")\r\n");
  out.append(pair, static_cast<std::size_t>(w.at() - pair));
  return first;
}

}  // namespace veskar
