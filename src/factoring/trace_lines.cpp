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
  // The text kept for a magnitude, with the sign position of v: set in the
  // copy, since changing the kept text first and then copying it whole
  // would make each copy wait for that one byte.
  void number(const NumberText& t, Single v) {
    std::memcpy(at_, t.text, sizeof t.text);
    if (v < 0.0f) *at_ = '-';
    at_ += t.length;
  }
  // The sign text before a term: " +" for a positive value, else two blanks.
  void sign(Single value) { text(value > 0.0f ? " +" : "  "); }
  char* at() const { return at_; }

 private:
  char* at_;
};

std::uint32_t magnitudeBits(Single v) { return std::bit_cast<std::uint32_t>(v) & 0x7FFFFFFFu; }

}  // namespace

const NumberText& TraceLines::Kept::of(Single v, NumberTexts& texts) {
  const std::uint32_t m = magnitudeBits(v);
  if (m != magnitude) {
    magnitude = m;
    text = texts.of(std::bit_cast<Single>(m));
  }
  return text;
}

std::size_t TraceLines::layOut(const Candidate& k, NumberTexts& texts, std::string& out) {
  char pair[kPairRoom];
  Writer w(pair);
  w.number(productA_.of(k.productA, texts), k.productA);
  w.text("X^2");
  w.sign(k.middleTerm);
  w.number(middleTerm_.of(k.middleTerm, texts), k.middleTerm);
  w.text("X");
  w.sign(k.productC);
  w.number(productC_.of(k.productC, texts), k.productC);
  w.text("\r\n");
  const auto first = static_cast<std::size_t>(w.at() - pair);
  if (columns_.empty()) columns_.resize(kColumns);
  const std::uint32_t factor = magnitudeBits(k.P2);
  const std::uint32_t partner = magnitudeBits(k.Q2);
  Column& column = columns_[(factor * 0x9E3779B1u) >> 22];  // 1024 columns
  if (column.factor != factor || column.partner != partner) {
    column = {factor, partner, texts.of(std::bit_cast<Single>(factor)),
              texts.of(std::bit_cast<Single>(partner))};
  }
  w.text(" FACTORS: (");
  w.number(p1_.of(k.P1, texts), k.P1);
  w.text("X");
  w.sign(k.P2);
  w.number(column.factorText, k.P2);
  w.text(")  (");
  w.number(q1_.of(k.Q1, texts), k.Q1);
  w.text("X");
  w.sign(k.Q2);
  w.number(column.partnerText, k.Q2);
  w.text(")\r\n");
  out.append(pair, static_cast<std::size_t>(w.at() - pair));
  return first;
}

}  // namespace veskar
