// SPDX-License-Identifier: MIT
#include "editor/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/key_bindings.h"
#include "editor/terminal_product.h"

namespace veskar {
namespace {

using A = EditAction;
using K = KeyName;

struct DecodeCase {
  const char* name;
  // A hex escape takes in all the hex digits that follow it, so ESC before an a or a 5 is written
  // as two joined literals. Written as one, "\x1ba" would be a single escape.
  std::string bytes;
  Key key;
  // A row sets this when bytes holds more than one key: "ab" has length 1, because the b must be
  // left for the next call.
  std::size_t length;  // 0: the whole of bytes
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodesSequence : public ::testing::TestWithParam<DecodeCase> {};

// Every key is tested whole, and also fed one byte at a time: each shorter
// prefix must ask for more (a sequence split across reads is one key).
TEST_P(DecodesSequence, ToItsKey) {
  const DecodeCase& c = GetParam();
  const std::size_t length = c.length ? c.length : c.bytes.size();
  // The second argument says that the wait for more bytes has run out, the third that the input is
  // UTF-8. With the wait still open, a complete sequence must be recognised by its bytes alone.
  const Decoded d = decodeKey(c.bytes, false, true);
  EXPECT_EQ(d.status, DecodeStatus::key);
  // The casts make the small integer fields print as numbers; a byte-sized code would otherwise
  // come out as a character.
  EXPECT_EQ(d.key, c.key) << "name " << int(d.key.name) << " code " << int(d.key.code) << " mods "
                          << int(d.key.mods);
  EXPECT_EQ(d.length, length);
  // The bound is the key's length, not the size of bytes: what follows the key is no part of its
  // prefixes. For "\x1b[1;5D" the loop tries one to five bytes, and none of them may yet be taken
  // for a key.
  for (std::size_t n = 1; n < length; ++n) {
    EXPECT_EQ(decodeKey(c.bytes.substr(0, n), false, true).status, DecodeStatus::needMore) << n;
  }
}

// The unnamed namespace keeps these helpers local to the file, so functions of the same name in
// other tests do not clash at link time.
Key byte(unsigned char code, std::uint8_t mods = 0) { return {K::byte, code, mods}; }
Key named(KeyName name, std::uint8_t mods = 0) { return {name, 0, mods}; }
Key fkey(unsigned char n, std::uint8_t mods = 0) { return {K::function, n, mods}; }
Key report(unsigned row, unsigned column) { return {K::cursorReport, 0, 0, row, column}; }

// The modifier parameter is one more than a sum of bits, Shift 1, Alt 2, Ctrl 4, Meta 8: "1;5D" is
// 5 - 1 = 4, Ctrl, and "1;4C" is 3, Shift with Alt. Ctrl folds a letter to its control code, so 97
// becomes 1. The code 353 must not be masked the same way: its low five bits are also 1, and it
// would pass for Ctrl-A. UTF-8 input ends as the console's own code, so U+00E9 is expected as
// 0x82.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodesSequence,
    ::testing::Values(
        DecodeCase{"PlainChar", "a", byte('a'), 0}, DecodeCase{"ControlByte", "\x01", byte(1), 0},
        DecodeCase{"CharLeavesTheRest", "ab", byte('a'), 1},
        DecodeCase{"DelIsBackspace", "\x7f", named(K::backspace), 0},
        DecodeCase{"CsiArrows", "\x1b[D", named(K::left), 0}, DecodeCase{"CsiUp", "\x1b[A", named(K::up), 0},
        DecodeCase{"Ss3Arrow", "\x1bOC", named(K::right), 0},
        DecodeCase{"XtermCtrlLeft", "\x1b[1;5D", named(K::left, kCtrl), 0},
        DecodeCase{"XtermCtrlRight", "\x1b[1;5C", named(K::right, kCtrl), 0},
        DecodeCase{"XtermShiftAltRight", "\x1b[1;4C", named(K::right, kShift | kAlt), 0},
        DecodeCase{"XtermMetaIsAlt", "\x1b[1;9A", named(K::up, kAlt), 0},
        DecodeCase{"XtermHome", "\x1b[H", named(K::home), 0},
        DecodeCase{"XtermCtrlEnd", "\x1b[1;5F", named(K::end, kCtrl), 0},
        DecodeCase{"Ss3Home", "\x1bOH", named(K::home), 0},
        DecodeCase{"VtHome", "\x1b[1~", named(K::home), 0},
        DecodeCase{"RxvtHome", "\x1b[7~", named(K::home), 0},
        DecodeCase{"VtEnd", "\x1b[4~", named(K::end), 0}, DecodeCase{"RxvtEnd", "\x1b[8~", named(K::end), 0},
        DecodeCase{"Insert", "\x1b[2~", named(K::insert), 0},
        DecodeCase{"Delete", "\x1b[3~", named(K::del), 0},
        DecodeCase{"PageUp", "\x1b[5~", named(K::pageUp), 0},
        DecodeCase{"CtrlPageDown", "\x1b[6;5~", named(K::pageDown, kCtrl), 0},
        DecodeCase{"RxvtCtrlHome", "\x1b[7^", named(K::home, kCtrl), 0},
        DecodeCase{"RxvtShiftEnd", "\x1b[8$", named(K::end, kShift), 0},
        DecodeCase{"RxvtShiftUp", "\x1b[a", named(K::up, kShift), 0},
        DecodeCase{"RxvtCtrlLeft", "\x1bOd", named(K::left, kCtrl), 0},
        DecodeCase{"OldSs3Modifier", "\x1bO5D", named(K::left, kCtrl), 0},
        DecodeCase{"F1Ss3", "\x1bOP", fkey(1), 0}, DecodeCase{"F4Ss3", "\x1bOS", fkey(4), 0},
        DecodeCase{"ShiftF1Xterm", "\x1b[1;2P", fkey(1, kShift), 0},
        DecodeCase{"F3Csi", "\x1b[R", fkey(3), 0},
        DecodeCase{"CursorReport", "\x1b[12;40R", report(12, 40), 0},
        DecodeCase{"XtermShiftF3ReadsAsAReport", "\x1b[1;2R", report(1, 2), 0},
        DecodeCase{"F1Rxvt", "\x1b[11~", fkey(1), 0}, DecodeCase{"F5", "\x1b[15~", fkey(5), 0},
        DecodeCase{"F6", "\x1b[17~", fkey(6), 0}, DecodeCase{"F10", "\x1b[21~", fkey(10), 0},
        DecodeCase{"F12", "\x1b[24~", fkey(12), 0}, DecodeCase{"CtrlF12", "\x1b[24;5~", fkey(12, kCtrl), 0},
        DecodeCase{"F11", "\x1b[23~", fkey(11), 0},
        DecodeCase{"F13IsShiftF3", "\x1b[25~", fkey(3, kShift), 0},
        DecodeCase{"F15IsShiftF5", "\x1b[28~", fkey(5, kShift), 0},
        DecodeCase{"F17IsShiftF7", "\x1b[31~", fkey(7, kShift), 0},
        DecodeCase{"F20IsShiftF10", "\x1b[34~", fkey(10, kShift), 0},
        DecodeCase{"RxvtCtrlF2", "\x1b[12^", fkey(2, kCtrl), 0}, DecodeCase{"LinuxF1", "\x1b[[A", fkey(1), 0},
        DecodeCase{"LinuxF5", "\x1b[[E", fkey(5), 0}, DecodeCase{"ShiftTab", "\x1b[Z", named(K::shiftTab), 0},
        DecodeCase{"KeypadFive", "\x1b[E", named(K::begin), 0},
        DecodeCase{"LinuxKeypadFive", "\x1b[G", named(K::begin), 0},
        DecodeCase{"KeypadEnterApplication", "\x1bOM", byte(13), 0},
        DecodeCase{"KeypadDigitApplication", "\x1bOq", byte('1'), 0},
        DecodeCase{"AltLetter",
                   "\x1b"
                   "a",
                   byte('a', kAlt), 0},
        DecodeCase{"AltDigitLeavesTheRest",
                   "\x1b"
                   "5x",
                   byte('5', kAlt), 2},
        DecodeCase{"AltBackspace", "\x1b\x7f", named(K::backspace, kAlt), 0},
        DecodeCase{"AltArrowAsEscPrefix", "\x1b\x1b[A", named(K::up, kAlt), 0},
        DecodeCase{"EscThenControlKey", "\x1b\t", byte(27), 1},
        // rxvt and st send Alt-Enter as ESC CR.
        DecodeCase{"AltEnter", "\x1b\r", byte(13, kAlt), 0},
        // st outside the application keypad.
        DecodeCase{"StDelete", "\x1b[P", named(K::del), 0},
        DecodeCase{"StInsert", "\x1b[4h", named(K::insert), 0},
        DecodeCase{"StCtrlEnd", "\x1b[J", named(K::end, kCtrl), 0},
        DecodeCase{"StShiftDelete", "\x1b[2K", named(K::del, kShift), 0},
        DecodeCase{"XtermShiftF1", "\x1b[1;2P", fkey(1, kShift), 0},
        DecodeCase{"AltEnterAsLineFeed", "\x1b\n", byte(13, kAlt), 0},
        DecodeCase{"AltCapitalP", "\x1bPx", byte('P', kAlt), 2},
        DecodeCase{"AltCapitalPThenDigit", "\x1bP1x", byte('P', kAlt), 2},
        DecodeCase{"AltCapitalPThenGreater", "\x1bP>x", byte('P', kAlt), 2},
        DecodeCase{"EscThenEscThenChar", "\x1b\x1bx", byte(27), 1},
        DecodeCase{"KittyCtrlA", "\x1b[97;5u", byte(1), 0},
        DecodeCase{"KittyAltA", "\x1b[97;3u", byte('a', kAlt), 0},
        DecodeCase{"KittyShiftTab", "\x1b[9;2u", named(K::shiftTab), 0},
        DecodeCase{"ModifyOtherKeysCtrlQ", "\x1b[27;5;113~", byte(17), 0},
        // Ctrl with a key that is not a letter folds as the terminal's own
        // control codes do; a letter beyond ASCII (U+0161) folds into nothing.
        DecodeCase{"KittyCtrlThreeIsEsc", "\x1b[51;5u", byte(27), 0},
        DecodeCase{"ModifyOtherKeysCtrlEnterIsLineFeed", "\x1b[27;5;13~", byte(10), 0},
        DecodeCase{"KittyCtrlLetterBeyondAsciiIsNoKey", "\x1b[353;5u", named(K::unknown), 0},
        DecodeCase{"Utf8TwoBytes", "\xc3\xa9", Key{K::text, 0x82, 0}, 0},
        DecodeCase{"Utf8ThreeBytes", "\xe2\x96\x91", Key{K::text, 0xB0, 0}, 0},
        DecodeCase{"AltUtf8", "\x1b\xc3\xa9", Key{K::text, 0x82, kAlt}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The same single byte gives two results, and the timeout flag alone decides. Without it ESC may
// still be the start of a sequence or of an Alt key, so deciding early would split an arrow key
// into Esc and loose characters.
TEST(KeyDecoder, LoneEscIsEscOnlyAfterTheTimeout) {
  EXPECT_EQ(decodeKey("\x1b", false, true).status, DecodeStatus::needMore);
  const Decoded d = decodeKey("\x1b", true, true);
  EXPECT_EQ(d.status, DecodeStatus::key);
  EXPECT_EQ(d.key, byte(27));
  EXPECT_EQ(d.length, 1u);
}

// Once the wait is over, needMore is no longer an acceptable result: each prefix has to become a
// key or be swallowed, or the reader would be stuck on it.
TEST(KeyDecoder, PrefixesCutShortByTheTimeout) {
  struct Row {
    std::string bytes;
    DecodeStatus status;
    Key key;
    std::size_t length;
  };
  // ESC [ and ESC O are both sequence starts and what Alt with that character sends, so with
  // nothing after them they are the Alt key. Two Escs give one key of length 1, which leaves the
  // second for the next call. "\x1b[1;5" already has parameters and can't be an Alt key, so all 5
  // bytes go.
  const Row rows[] = {
      {"\x1b[", DecodeStatus::key, byte('[', kAlt), 2},  // Alt-[
      {"\x1bO", DecodeStatus::key, byte('O', kAlt), 2},  // Alt-O
      {"\x1b\x1b", DecodeStatus::key, byte(27), 1},      // two Escs
      {"\x1b[1;5", DecodeStatus::swallowed, {}, 5},      // a broken sequence
      {"\xc3", DecodeStatus::swallowed, {}, 1},          // half a character
  };
  for (const Row& r : rows) {
    const Decoded d = decodeKey(r.bytes, true, true);
    // The message leaves out the first byte, which is mostly an unprintable ESC. For the one-byte
    // row substr(1) is still valid, since a start equal to the size gives an empty string.
    EXPECT_EQ(d.status, r.status) << r.bytes.substr(1);
    EXPECT_EQ(d.length, r.length) << r.bytes.substr(1);
    // Swallowed rows have an empty key as filler; what d.key holds then is not part of the test.
    if (r.status == DecodeStatus::key) {
      EXPECT_EQ(d.key, r.key) << r.bytes.substr(1);
    }
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // The old mouse form has exactly three bytes after ESC [ M, whatever they are. In "\x1b[M\x1b[A"
  // those three look like the Up arrow, and all six bytes must still go together, or a click would
  // move through the line as a key.
  const std::string rows[] = {
      "\x1b[200~",     // bracketed paste start
      "\x1b[I",        // focus in
      "\x1b[M !!",     // a mouse report, old form
      "\x1b[M\x1b[A",  // its bytes can be anything
      "\x1b[<0;3;4M",  // a mouse report, SGR form
      "\x1b[?1;2$x",   // not a mode report
      "\x1b[1;5X",     // an unknown final
      "\x1b[99~",      // an unknown number
      "\x1b[16~",      // the gaps between the function keys' numbers
      "\x1b[22~",     "\x1b[27~", "\x1b[30~",
      "\x1b[1 q",      // with an intermediate byte
      "\x1b[3h",       // a mode set, not st's Insert
      "\x1b[>4m",      // a key option without its value
      "\x1b[1J",       // an erase, not st's Ctrl-End
      "\x1bOz",        // an unknown SS3 final
      "\x1b[[Z",       // Linux form, unknown key
      "\xe2\x82\xac",  // a character the console cannot show (the euro sign)
  };
  for (const std::string& bytes : rows) {
    // Even a sequence that ends up as nothing has to be waited for. Dropping it early would let
    // its tail come out as typed characters.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      EXPECT_EQ(decodeKey(bytes.substr(0, n), false, true).status, DecodeStatus::needMore) << bytes.substr(1);
    }
    // The added x shows where the decoder stops: the length must leave it out, so that a key typed
    // right after an unknown sequence is not lost with it.
    const Decoded d = decodeKey(bytes + "x", false, true);
    EXPECT_EQ(d.status, DecodeStatus::swallowed) << bytes.substr(1);
    EXPECT_EQ(d.length, bytes.size()) << bytes.substr(1);
  }
}

// The terminal's answers about itself, with their numbers.
TEST(KeyDecoder, TerminalAnswers) {
  struct Row {
    std::string bytes;
    // An answer reuses the fields of a cursor report: row and column hold its numbers, and for
    // device attributes and mode reports code holds the prefix character.
    Key key;
  };
  // Of "?64;1;2;6c" the first two numbers are kept, 64 and 1; a number that isn't sent counts as
  // 0, as in "?6c". In a status report code is the digit before $r, row the first number of the
  // value, and column is 1 for the value ending in " q" but 0 for the one ending in m. A version
  // report puts the product in row, and a name without its own entry becomes other.
  const Row rows[] = {
      {"\x1b[?64;1;2;6c", {K::deviceAttributes, '?', 0, 64, 1}},
      {"\x1b[?6c", {K::deviceAttributes, '?', 0, 6, 0}},
      {"\x1b[>41;379;0c", {K::deviceAttributes, '>', 0, 41, 379}},
      {"\x1b[?1036;2$y", {K::modeReport, '?', 0, 1036, 2}},
      {"\x1b[>4;0m", {K::modeReport, '>', 0, 4, 0}},
      {"\x1bP1$r2 q\x1b\\", {K::statusReport, 1, 0, 2, 1}},
      {"\x1bP1$r0;1m\x1b\\", {K::statusReport, 1, 0, 0, 0}},
      {"\x1bP0$r\x1b\\", {K::statusReport, 0, 0, 0, 0}},
      // XTVERSION: the name and version, as the product they name.
      {"\x1bP>|Konsole 22.12.3\x1b\\", {K::versionReport, 0, 0, unsigned(TerminalProduct::konsole), 0}},
      {"\x1bP>|kitty(0.26.5)\x1b\\", {K::versionReport, 0, 0, unsigned(TerminalProduct::kitty), 0}},
      {"\x1bP>|libvterm(0.3)\x1b\\", {K::versionReport, 0, 0, unsigned(TerminalProduct::libvterm), 0}},
      {"\x1bP>|WezTerm 20230712\x1b\\", {K::versionReport, 0, 0, unsigned(TerminalProduct::other), 0}},
  };
  for (const Row& r : rows) {
    // ESC P is also what Alt with a capital P sends, so the two-byte prefix must ask for more here
    // and not settle for that key.
    for (std::size_t n = 1; n < r.bytes.size(); ++n) {
      EXPECT_EQ(decodeKey(r.bytes.substr(0, n), false, true).status, DecodeStatus::needMore)
          << r.bytes.substr(1);
    }
    const Decoded d = decodeKey(r.bytes + "x", false, true);
    EXPECT_EQ(d.status, DecodeStatus::key) << r.bytes.substr(1);
    EXPECT_EQ(d.key, r.key) << r.bytes.substr(1);
    EXPECT_EQ(d.length, r.bytes.size()) << r.bytes.substr(1);
    // An answer has status key like a real key press, so callers need this test to tell them
    // apart. It is bound to no action, so one that arrives late can't change the line.
    EXPECT_TRUE(isTerminalAnswer(d.key));
    EXPECT_EQ(actionForKey(d.key), EditAction::none);
  }
}

// From the bytes a terminal sends to what the editor does, for keys whose
// meaning depends on a decoding step and its binding together.
TEST(KeyDecoderAndTable, BytesToAction) {
  struct Row {
    const char* name;
    std::string bytes;
    EditAction action;
    // Is 0 in rows with another action, where it is not compared.
    char typed;  // typeChar: the character
  };
  // Ctrl with minus or slash rings the bell, as the control byte 0x1f does, while Ctrl with a
  // semicolon does nothing. Keypad Enter decodes to byte 13 and so accepts the line; the same byte
  // with Alt is bound to nothing.
  const Row rows[] = {
      {"ModifyOtherKeysCtrlMinus", "\x1b[27;5;45~", A::bell, 0},
      {"ModifyOtherKeysCtrlSlash", "\x1b[27;5;47~", A::bell, 0},
      {"ModifyOtherKeysCtrlSemicolon", "\x1b[27;5;59~", A::none, 0},
      {"KittyCtrlMinus", "\x1b[45;5u", A::bell, 0},
      {"KeypadEquals", "\x1bOX", A::typeChar, '='},
      {"KeypadMinus", "\x1bOm", A::typeChar, '-'},
      {"KeypadEnter", "\x1bOM", A::accept, 0},
      {"AltEnter", "\x1b\r", A::none, 0},
      {"AltCapitalP", "\x1bP", A::bell, 0},
  };
  for (const Row& r : rows) {
    // The timeout flag is set for the last row: a bare ESC P would otherwise ask for more bytes
    // instead of being Alt with P.
    const Decoded d = decodeKey(r.bytes, true, true);
    // Without a key the checks below would compare meaningless values, so this ends the test at
    // once, including the rows after it.
    ASSERT_EQ(d.status, DecodeStatus::key) << r.name;
    EXPECT_EQ(d.length, r.bytes.size()) << r.name;
    EXPECT_EQ(actionForKey(d.key), r.action) << r.name;
    if (r.action == A::typeChar) {
      EXPECT_EQ(static_cast<char>(d.key.code), r.typed) << r.name;
    }
  }
}

TEST(KeyDecoder, BrokenSequenceEndsBeforeTheByteThatBrokeIt) {
  // ESC [ 1 then Enter: the CSI is dropped, the Enter is the next key.
  const Decoded d = decodeKey("\x1b[1\r", false, true);
  EXPECT_EQ(d.status, DecodeStatus::swallowed);
  EXPECT_EQ(d.length, 3u);
}

TEST(KeyDecoder, WithoutUtf8EveryHighByteIsACharacter) {
  // Read as UTF-8 these two bytes are one key with code 0x82. With the flag off the first stands
  // alone as 0xC3, and the length of 1 leaves 0xA9 to be the next key.
  const Decoded d = decodeKey("\xc3\xa9", false, false);
  EXPECT_EQ(d.status, DecodeStatus::key);
  EXPECT_EQ(d.key, byte(0xC3));
  EXPECT_EQ(d.length, 1u);
}

}  // namespace
}  // namespace veskar
