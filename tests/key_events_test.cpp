// SPDX-License-Identifier: MIT
// The console's key events reach the editor as the keys they are: each
// event's bytes, decoded as a terminal's are, make exactly that key.
#include "win32/key_events.h"

#include <gtest/gtest.h>

#include "editor/key_decoder.h"

namespace veskar {
namespace {

using controls::kEnhanced;
using controls::kLeftAlt;
using controls::kLeftCtrl;
using controls::kRightAlt;
using controls::kRightCtrl;

// Builds a key press that happened once: pressed, virtual key code, character, modifiers held,
// repeat count 1. A character of 0 means that the key produced none, as with the arrows.
ConsoleKey down(std::uint16_t vk, char16_t c = 0, std::uint32_t held = 0) { return {true, vk, c, held, 1}; }
Key byteKey(unsigned char code, std::uint8_t mods = 0) { return {KeyName::byte, code, mods}; }
// Modifiers come before the code here, the other way round than in Key, because few names need a
// code: named(KeyName::function, kShift, 1) is Shift-F1.
Key named(KeyName name, std::uint8_t mods = 0, unsigned char code = 0) { return {name, code, mods}; }

struct KeyCase {
  const char* name;
  ConsoleKey event;
  Key expected;
};

class KeyEventsKeys : public ::testing::TestWithParam<KeyCase> {};

// Sends one event through both halves, event to bytes and bytes to key, without fixing the bytes
// between them. Their form may change as long as the decoder still reads the same key.
TEST_P(KeyEventsKeys, DecodeAsTheKeyPressed) {
  // A new object for each case matters, because KeyEvents remembers things between events, such as
  // the first half of a surrogate pair.
  KeyEvents keys;
  const std::string bytes = keys.bytesOf(GetParam().event);
  // The timeout flag is set because the Esc case yields a lone ESC, which would otherwise wait for
  // more bytes.
  const Decoded d = decodeKey(bytes, true, true);
  ASSERT_EQ(d.status, DecodeStatus::key) << GetParam().name;
  // Checks that the key uses up all the bytes. Anything left over would reach the editor as a
  // second key press.
  EXPECT_EQ(d.length, bytes.size()) << GetParam().name << ": one key only";
  EXPECT_EQ(d.key, GetParam().expected) << GetParam().name;
}

// Some events bring no character although the key has a control code: Ctrl-2 must still give byte
// 0 and Ctrl-minus 0x1f. AltGr arrives as right Alt together with left Ctrl; if the event has a
// character, that character is typed plainly, so @ carries neither modifier.
INSTANTIATE_TEST_SUITE_P(
    ReadmeKeys, KeyEventsKeys,
    ::testing::Values(
        KeyCase{"a", down('A', u'a'), byteKey('a')},
        KeyCase{"Shift-A", down('A', u'A', controls::kShift), byteKey('A')},
        KeyCase{"e acute", down(0xDE, u'\u00e9'), named(KeyName::text, 0, 0x82)},
        KeyCase{"Enter", down(0x0D, u'\r'), byteKey('\r')},
        KeyCase{"keypad Enter", down(0x0D, u'\r', kEnhanced), byteKey('\r')},
        KeyCase{"Ctrl-Enter", down(0x0D, u'\n', kLeftCtrl), byteKey('\n')},
        KeyCase{"Left", down(0x25, 0, kEnhanced), named(KeyName::left)},
        KeyCase{"Right", down(0x27), named(KeyName::right)}, KeyCase{"Up", down(0x26), named(KeyName::up)},
        KeyCase{"Down", down(0x28), named(KeyName::down)}, KeyCase{"Home", down(0x24), named(KeyName::home)},
        KeyCase{"End", down(0x23), named(KeyName::end)},
        KeyCase{"Ctrl-Left", down(0x25, 0, kLeftCtrl), named(KeyName::left, kCtrl)},
        KeyCase{"Ctrl-Right", down(0x27, 0, kRightCtrl), named(KeyName::right, kCtrl)},
        KeyCase{"Ctrl-End", down(0x23, 0, kLeftCtrl), named(KeyName::end, kCtrl)},
        KeyCase{"Ctrl-Home", down(0x24, 0, kLeftCtrl), named(KeyName::home, kCtrl)},
        KeyCase{"Insert", down(0x2D), named(KeyName::insert)},
        KeyCase{"Delete", down(0x2E), named(KeyName::del)},
        KeyCase{"PgUp", down(0x21), named(KeyName::pageUp)},
        KeyCase{"Ctrl-PgDn", down(0x22, 0, kLeftCtrl), named(KeyName::pageDown, kCtrl)},
        KeyCase{"keypad 5 without NumLock", down(0x0C), named(KeyName::begin)},
        KeyCase{"Backspace", down(0x08, u'\b'), named(KeyName::backspace)},
        KeyCase{"Esc", down(0x1B, u'\x1b'), byteKey(27)}, KeyCase{"Tab", down(0x09, u'\t'), byteKey('\t')},
        KeyCase{"Shift-Tab", down(0x09, u'\t', controls::kShift), named(KeyName::shiftTab)},
        KeyCase{"Ctrl-C", down('C', u'\x03', kLeftCtrl), byteKey(3)},
        KeyCase{"Ctrl-R", down('R', u'\x12', kRightCtrl), byteKey(0x12)},
        KeyCase{"Ctrl-2", down('2', 0, kLeftCtrl), byteKey(0)},
        KeyCase{"Ctrl-6", down('6', u'\x1e', kLeftCtrl), byteKey(0x1e)},
        KeyCase{"Ctrl-minus without a code", down(0xBD, 0, kLeftCtrl), byteKey(0x1f)},
        KeyCase{"Alt-x", down('X', u'x', kLeftAlt), byteKey('x', kAlt)},
        KeyCase{"Alt-minus", down(0xBD, u'-', kLeftAlt), byteKey('-', kAlt)},
        KeyCase{"AltGr with a character", down('Q', u'@', kRightAlt | kLeftCtrl), byteKey('@')},
        KeyCase{"F1", down(0x70), named(KeyName::function, 0, 1)},
        KeyCase{"F4", down(0x73), named(KeyName::function, 0, 4)},
        KeyCase{"F5", down(0x74), named(KeyName::function, 0, 5)},
        KeyCase{"F12", down(0x7B), named(KeyName::function, 0, 12)},
        KeyCase{"Shift-F1", down(0x70, 0, controls::kShift), named(KeyName::function, kShift, 1)},
        KeyCase{"Alt-F10", down(0x79, 0, kLeftAlt), named(KeyName::function, kAlt, 10)}),
    [](const auto& info) {
      // Test names may hold just letters, digits and underscores, so the rest is replaced:
      // "Ctrl-PgDn" becomes Ctrl_PgDn. Two names that differ in punctuation alone would collide.
      std::string name;
      for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(KeyEvents, TypeNothingForReleasesAndModifiersAlone) {
  KeyEvents keys;
  // A release can carry the same character as its press. Typing it as well would double each
  // letter.
  EXPECT_EQ(keys.bytesOf({false, 'A', u'a', 0, 1}), "");
  EXPECT_EQ(keys.bytesOf(down(0x10, 0, controls::kShift)), "");  // Shift
  EXPECT_EQ(keys.bytesOf(down(0x11, 0, kLeftCtrl)), "");         // Ctrl
  EXPECT_EQ(keys.bytesOf(down(0x12, 0, kLeftAlt)), "");          // Alt
  EXPECT_EQ(keys.bytesOf(down(0x14)), "");                       // Caps Lock
}

TEST(KeyEvents, AltLetGoAfterAKeypadCodeTypesItsCharacter) {
  KeyEvents keys;
  EXPECT_EQ(keys.bytesOf(down(0x12, 0, kLeftAlt)), "");
  // The digit is part of a code being entered, so neither its press nor its release may type
  // anything.
  EXPECT_EQ(keys.bytesOf(down(0x61, 0, kLeftAlt)), "");  // keypad 1, held with Alt
  EXPECT_EQ(keys.bytesOf({false, 0x61, 0, kLeftAlt, 1}), "");
  // The finished character comes with the release of Alt itself, the one release here that types.
  // Ignoring all releases would lose it. U+00E9 leaves as its two UTF-8 bytes.
  EXPECT_EQ(keys.bytesOf({false, 0x12, u'\u00e9', 0, 1}), "\xc3\xa9");
}

TEST(KeyEvents, RepeatsAKeyHeldDown) {
  KeyEvents keys;
  EXPECT_EQ(keys.bytesOf({true, 'A', u'a', 0, 3}), "aaa");
  // The count repeats the whole sequence, not its last byte: two presses of Left are two complete
  // sequences, which decode as two keys.
  EXPECT_EQ(keys.bytesOf({true, 0x25, 0, 0, 2}), "\x1b[D\x1b[D");
}

TEST(KeyEvents, JoinsASurrogatePairAndDropsAStrayHalf) {
  KeyEvents keys;
  // Must leave nothing behind, or it could disturb the pair that follows on the same object.
  EXPECT_EQ(keys.bytesOf(down(0, u'\xdc00')), "");  // a second half alone
  // The first half is kept and types nothing yet, since half a pair has no UTF-8 form.
  EXPECT_EQ(keys.bytesOf(down(0, u'\xd83d')), "");
  // The halves join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, sent as one four-byte character.
  EXPECT_EQ(keys.bytesOf(down(0, u'\xde00')), "\xf0\x9f\x98\x80");  // U+1F600
}

}  // namespace
}  // namespace veskar
