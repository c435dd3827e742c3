// SPDX-License-Identifier: MIT
#include "editor/key_bindings.h"

#include <gtest/gtest.h>

#include <string>

namespace veskar {
namespace {

using A = EditAction;
using K = KeyName;

// The braces fill Key in member order: name, code, mods, row, column. Members left out take their
// defaults, so byte(17) has no modifiers and no position.
Key byte(unsigned char code, std::uint8_t mods = 0) { return {K::byte, code, mods}; }
Key named(KeyName name, std::uint8_t mods = 0) { return {name, 0, mods}; }
Key fkey(unsigned char n, std::uint8_t mods = 0) { return {K::function, n, mods}; }
// Code and mods stay 0 here. A report carries its two numbers in row and column, and row 1 is the
// case that can also be read as a shifted F3.
Key report(unsigned row, unsigned column) { return {K::cursorReport, 0, 0, row, column}; }

// What a line of redirected input becomes, each byte the key of its code:
// the text, the cursor, insert mode, the bells, and how the line ended.
struct Typed {
  std::string text;
  std::size_t cursor = 0;
  bool insertMode = false;
  int bells = 0;
  bool accepted = false;
  bool broken = false;

  // The defaulted comparison covers each member, so one added to Typed is checked by all the rows
  // below at once. Text is compared with its blanks: "ab " and "ab" differ.
  bool operator==(const Typed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Typed.
// PrintToString escapes unprintable bytes, which keeps a text of control codes readable in a
// failure.
void PrintTo(const Typed& t, std::ostream* os) {
  *os << "\"" << ::testing::PrintToString(t.text) << "\" cursor " << t.cursor
      << (t.insertMode ? " insert" : "") << " bells " << t.bells << (t.accepted ? " accepted" : "")
      << (t.broken ? " broken" : "");
}

// Starts from an empty line and sends the bytes one by one through actionForByte and applyAction.
// No decoder is involved, so an escape sequence would count as its separate bytes.
Typed typeBytes(std::string_view bytes) {
  EditLine line;
  Typed t;
  for (const char b : bytes) {
    // Plain char may be signed: without the cast \xc8 could reach the table as -56 instead of 200.
    // The byte itself goes along as the character to type.
    const EditResult r = applyAction(line, actionForByte(static_cast<unsigned char>(b)), b);
    // Bells add up over the whole input, while accepted and broken hold the result of the latest
    // byte.
    t.bells += r.bell ? 1 : 0;
    t.accepted = r.accepted;
    t.broken = r.breakKey;
    // Stopping here keeps the flag just set and leaves the rest unread: "ab\rX" ends as "ab" with
    // the cursor at 2, and X is not typed.
    if (r.accepted || r.breakKey) break;
  }
  t.text = line.text;
  t.cursor = line.cursor;
  t.insertMode = line.insertMode;
  return t;
}

// Each control byte by what it does to a line (the keys of the console's
// editor: Ctrl-K is Home, Ctrl-N End, Ctrl-] Left, Ctrl-\ Right, ...).
TEST(ByteBindings, ControlBytesEditTheLine) {
  struct Row {
    const char* name;
    // A string built from a literal alone ends at its first zero byte. The row with \x00 therefore
    // gives its length, 7: two letters and five control bytes, one bell for each of the five.
    std::string bytes;
    // Fields a row leaves out are still checked, at their defaults: {"Xb", 1} also demands insert
    // mode off, no bells, and a line neither accepted nor broken.
    Typed want;
  };
  // In the first row "ab" puts the cursor at 2, Ctrl-K moves it to 0 and X replaces the a: "Xb",
  // cursor 1. For Tab, the cursor at 2 moves to the stop at 8, which takes six blanks.
  const Row rows[] = {
      {"Ctrl-K goes home, overwriting", "ab\x0bX", {"Xb", 1}},
      {"Ctrl-N goes to the end", "ab\x0b\x0eX", {"abX", 3}},
      {"Ctrl-] moves left", "ab\x1dX", {"aX", 2}},
      {"Ctrl-\\ moves right, a blank at the end", "ab\x0b\x1c\x1c\x1c", {"ab ", 3}},
      {"Ctrl-B goes a word left", "ab cd\x02", {"ab cd", 3}},
      {"Ctrl-F goes a word right", "ab cd\x0b\x06", {"ab cd", 3}},
      {"Ctrl-E deletes to the end", "ab cd\x02\x05", {"ab ", 3}},
      {"Ctrl-H deletes before the cursor", "abc\x1d\x08", {"ac", 1}},
      {"Tab types blanks to the next stop", "ab\x09", {"ab      ", 8}},
      {"Ctrl-R switches insert mode on", "ab\x0b\x12X", {"Xab", 1, true}},
      {"Ctrl-J switches it off", "ab\x0b\x12\x0aX", {"Xb", 1}},
      {"Esc clears the line", "ab\x1b", {"", 0}},
      {"Ctrl-U clears the line", "ab\x15", {"", 0}},
      {"Ctrl-2, Ctrl-G, Ctrl-L, Ctrl-^, Ctrl-_ ring the bell only",
       std::string("ab\x00\x07\x0c\x1e\x1f", 7),
       {"ab", 2, false, 5}},
      {"Ctrl-T does nothing at all", "ab\x14", {"ab", 2}},
      {"Enter accepts", "ab\rX", {"ab", 2, false, 0, true}},
      {"Ctrl-C breaks", "ab\x03X", {"ab", 2, false, 0, false, true}},
      {"the other control bytes are typed",
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11}},
      // Byte by byte there is no Backspace key: 127 is a character.
      {"127 and high bytes are typed", "a\x7f\xc8", {"a\x7f\xc8", 3}},
  };
  for (const Row& r : rows) EXPECT_EQ(typeBytes(r.bytes), r.want) << r.name;
}

struct ActionCase {
  // This becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  Key key;
  EditAction action;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class TerminalKeyTable : public ::testing::TestWithParam<ActionCase> {};

// Looks up one finished Key with no line and no decoding, so a failure here points at the binding
// itself.
TEST_P(TerminalKeyTable, BindsKeyToAction) { EXPECT_EQ(actionForKey(GetParam().key), GetParam().action); }

// Rows come in groups that differ by modifier alone: Left moves by a character with or without
// Shift, by a word with Ctrl, and does nothing with Alt. The reports on row 1 read the column as
// one more than the modifier bits: column 2 is Shift, hence the bell of Shift-F3, and column 1 is
// no modifier, hence plain F3 and no action.
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyTable,
    ::testing::Values(
        ActionCase{"Character", byte('x'), A::typeChar},
        ActionCase{"ConsoleCharacter", Key{K::text, 0x82, 0}, A::typeChar},
        ActionCase{"CtrlQIsText", byte(17), A::typeChar}, ActionCase{"Enter", byte(13), A::accept},
        ActionCase{"CtrlJ", byte(10), A::lineFeed}, ActionCase{"Esc", byte(27), A::clearLine},
        ActionCase{"Tab", byte(9), A::tab}, ActionCase{"CtrlC", byte(3), A::breakKey},
        ActionCase{"CtrlH", byte(8), A::backspace},
        ActionCase{"Backspace", named(K::backspace), A::backspace},
        ActionCase{"AltBackspace", named(K::backspace, kAlt), A::none},
        ActionCase{"Left", named(K::left), A::left}, ActionCase{"ShiftLeft", named(K::left, kShift), A::left},
        ActionCase{"Right", named(K::right), A::right}, ActionCase{"Home", named(K::home), A::home},
        ActionCase{"End", named(K::end), A::end}, ActionCase{"CtrlLeft", named(K::left, kCtrl), A::wordLeft},
        ActionCase{"CtrlRight", named(K::right, kCtrl), A::wordRight},
        ActionCase{"AltLeft", named(K::left, kAlt), A::none},
        ActionCase{"CtrlEnd", named(K::end, kCtrl), A::deleteToEnd},
        ActionCase{"CtrlHome", named(K::home, kCtrl), A::bell},
        ActionCase{"Delete", named(K::del), A::deleteChar},
        ActionCase{"Insert", named(K::insert), A::toggleInsert}, ActionCase{"Up", named(K::up), A::bell},
        ActionCase{"Down", named(K::down), A::bell}, ActionCase{"CtrlUp", named(K::up, kCtrl), A::none},
        ActionCase{"PageUp", named(K::pageUp), A::bell},
        ActionCase{"CtrlPageDown", named(K::pageDown, kCtrl), A::bell},
        ActionCase{"ShiftTab", named(K::shiftTab), A::bell}, ActionCase{"CtrlTwo", byte(0), A::bell},
        ActionCase{"AltLetter", byte('q', kAlt), A::bell}, ActionCase{"AltCapital", byte('Q', kAlt), A::bell},
        ActionCase{"AltDigit", byte('7', kAlt), A::bell}, ActionCase{"AltMinus", byte('-', kAlt), A::bell},
        ActionCase{"AltEquals", byte('=', kAlt), A::bell}, ActionCase{"AltComma", byte(',', kAlt), A::none},
        ActionCase{"F1", fkey(1), A::none}, ActionCase{"F12", fkey(12), A::none},
        ActionCase{"ShiftF3", fkey(3, kShift), A::bell}, ActionCase{"CtrlF12", fkey(12, kCtrl), A::bell},
        ActionCase{"AltF5", fkey(5, kAlt), A::bell}, ActionCase{"KeypadFive", named(K::begin), A::none},
        ActionCase{"CtrlT", byte(20), A::none},
        // With several modifiers, Alt counts first, then Ctrl, then Shift.
        ActionCase{"CtrlShiftLeft", named(K::left, kCtrl | kShift), A::wordLeft},
        ActionCase{"CtrlAltEnd", named(K::end, kCtrl | kAlt), A::none},
        ActionCase{"AltShiftF1", fkey(1, kAlt | kShift), A::bell},
        ActionCase{"ShiftDelete", named(K::del, kShift), A::deleteChar},
        ActionCase{"ShiftUp", named(K::up, kShift), A::bell},
        ActionCase{"AltPageUp", named(K::pageUp, kAlt), A::none},
        ActionCase{"AltConsoleCharacter", Key{K::text, 0x82, kAlt}, A::none},
        // A report nobody asked for: on row 1 it may be F3 with modifiers.
        ActionCase{"UnaskedReportOnRowOneIsShiftF3", report(1, 2), A::bell},
        ActionCase{"UnaskedReportOnRowOneColumnOneIsF3", report(1, 1), A::none},
        ActionCase{"UnaskedReportElsewhere", report(7, 2), A::none},
        ActionCase{"UnknownSequence", named(K::unknown), A::none}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
