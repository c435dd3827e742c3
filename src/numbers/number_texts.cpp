// SPDX-License-Identifier: MIT
#include "numbers/number_texts.h"

#include <bit>
#include <cstring>
#include <string>

#include "numbers/numtext.h"

namespace veskar {
namespace {

// A power of two. Small: an answer without a trace needs a few texts.
constexpr std::size_t kFirstCapacity = 16;

std::uint32_t slotOf(std::uint32_t key, std::size_t capacity) {
  // Fibonacci hashing: the float bits of nearby values differ in the low
  // bits, which the multiplication spreads to the high ones.
  // capacity is a power of two, at least kFirstCapacity: the shift is 1 to 28.
  const int bits = std::countr_zero(capacity);
  const std::uint32_t spread = key * 0x9E3779B1u;
  return bits >= 32 ? spread : spread >> (32 - bits);
}

}  // namespace

NumberText numberText(Single value) {
  const std::string text = formatNumber(value);
  NumberText t{};
  std::memcpy(t.text, text.data(), text.size());
  t.text[text.size()] = ' ';  // the trailing blank belongs to the item: the fit rule counts it
  t.length = static_cast<std::uint8_t>(text.size() + 1);
  return t;
}

NumberTexts::Entry& NumberTexts::find(std::uint32_t key) {
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t i = slotOf(key, entries_.size());; i = (i + 1) & mask) {
    Entry& e = entries_[i];
    if (e.key == key || e.key == kNoNumberBits) return e;
  }
}

void NumberTexts::grow() {
  std::vector<Entry> old(entries_.empty() ? kFirstCapacity : entries_.size() * 2, Entry{kNoNumberBits, {}});
  old.swap(entries_);
  for (const Entry& e : old) {
    if (e.key != kNoNumberBits) find(e.key) = e;
  }
}

NumberText NumberTexts::of(Single value) {
  const bool negative = value < 0.0f;
  const Single magnitude = negative ? -value : value;
  const auto key = std::bit_cast<std::uint32_t>(magnitude);
  if (entries_.empty()) grow();
  Entry* e = &find(key);
  if (e->key == kNoNumberBits) e = &add(key, magnitude);
  NumberText t = e->text;
  if (negative) t.text[0] = '-';
  return t;
}

NumberTexts::Entry& NumberTexts::add(std::uint32_t key, Single magnitude) {
  // Kept at most half full, so that a search ends soon.
  if (2 * (used_ + 1) > entries_.size()) grow();
  Entry& e = find(key);
  e = {key, numberText(magnitude)};
  ++used_;
  return e;
}

}  // namespace veskar
