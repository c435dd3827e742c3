/*
 * Decodes the bytes a terminal sends into keys and maps each key to an action of the line editor.
 * decodeKey looks at the front of the bytes and answers with a key, a swallowed sequence or
 * needMore, plus the length to drop. decodeFrom picks the escape or UTF-8 decoder by the first
 * byte, and decodeEscape goes on to CSI or SS3, or back to decodeFrom for Alt with a key. No state
 * is kept between calls: after needMore the caller decodes again from the first byte with more
 * bytes, or sets final to settle what it has.
 */
#include "console/keys.h"

#include "console/cp437.h"

namespace veskar {
namespace {

constexpr unsigned char kEsc = 27;

Decoded keyOf(Key key, std::size_t length) { return {DecodeStatus::key, key, length}; }
Decoded needMore() { return {}; }
Decoded swallow(std::size_t length) { return {DecodeStatus::swallowed, {}, length}; }

Key byteKey(unsigned char code, std::uint8_t mods = 0) { return {KeyName::byte, code, mods}; }
Key named(KeyName name, std::uint8_t mods = 0, unsigned char code = 0) { return {name, code, mods}; }

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::uint8_t modsFromParam(int param) {
  // A missing parameter (-1), 0 and 1 all mean no modifier. A 6 leaves bits 5, which is Shift and
  // Ctrl.
  if (param < 2) return 0;
  const int bits = param - 1;
  std::uint8_t mods = 0;
  if (bits & 1) mods |= kShift;
  // Meta is taken as Alt.
  if (bits & (2 | 8)) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

Decoded decodeUtf8(std::string_view b, bool final) {
  const auto lead = static_cast<unsigned char>(b[0]);
  std::size_t need;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    cp = lead & 0x07;
  } else {
    return swallow(1);  // a stray continuation byte or an invalid lead
  }
  for (std::size_t i = 1; i < need; ++i) {
    // A character cut short is waited for, or dropped as far as it came when no more bytes will
    // follow.
    if (i >= b.size()) return final ? swallow(i) : needMore();
    const auto c = static_cast<unsigned char>(b[i]);
    // Only the bytes before the unexpected one are dropped, so that one is decoded next: E2 41
    // swallows one byte, then 41 is the key A.
    if ((c & 0xC0) != 0x80) return swallow(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  // The lead byte range already rules out overlong two-byte forms, so only the longer ones are
  // tested. E0 80 AF gives cp 2F, below 0x800, and is dropped.
  const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return swallow(need);
  const int code = cp437TypedCode(cp);
  if (code < 0) return swallow(need);  // a character the console cannot show
  // The name text, not byte, makes actionForKey type the character without passing its code
  // through actionForByte.
  return keyOf(Key{KeyName::text, static_cast<unsigned char>(code), 0}, need);
}

// A character reported with its modifiers (kitty's CSI code;mods u, xterm's
// modifyOtherKeys CSI 27;mods;code ~): Ctrl folds into the control code.
Decoded charKey(int code, std::uint8_t mods, std::size_t length) {
  // The parameter holding the code was absent.
  if (code < 0) return swallow(length);
  if (mods & kCtrl) {
    if (isLetter(code)) {
      // Upper and lower case fold alike: c (99) and C (67) both give 3.
      code &= 0x1F;
    } else if (code == '@' || code == ' ' || code == '2') {
      code = 0;
    } else if (code == '[' || code == '3') {
      code = kEsc;
    } else if (code == '\\' || code == '4') {
      code = 28;
    } else if (code == ']' || code == '5') {
      code = 29;
    } else if (code == '^' || code == '6') {
      code = 30;
    } else if (code == '_' || code == '-' || code == '/' || code == '7') {
      code = 31;
    } else if (code == 13) {
      code = 10;
    } else if (code != 8 && code != 127) {
      return keyOf(named(KeyName::unknown), length);
    }
  }
  const std::uint8_t alt = mods & kAlt;
  // Must come before the test for codes below 128, which would return a plain Tab.
  if (code == 9 && (mods & kShift)) return keyOf(named(KeyName::shiftTab), length);
  if (code == 8 || code == 127) return keyOf(named(KeyName::backspace, alt), length);
  if (code < 128) return keyOf(byteKey(static_cast<unsigned char>(code), alt), length);
  const int typed = cp437TypedCode(static_cast<char32_t>(code));
  if (typed < 0) return swallow(length);
  return keyOf(Key{KeyName::text, static_cast<unsigned char>(typed), alt}, length);
}

// CSI n ~ (and rxvt's n ^, n $, n @): the editing keys and F1 to F12. rxvt
// and the Linux console send Shift-F3 to Shift-F10 as F13 to F20.
Decoded tildeKey(int number, std::uint8_t mods, std::size_t length) {
  auto key = [&](KeyName name) { return keyOf(named(name, mods), length); };
  auto function = [&](int n, std::uint8_t extra = 0) {
    return keyOf(named(KeyName::function, mods | extra, static_cast<unsigned char>(n)), length);
  };
  // The numbers skip 16, 22, 27 and 30, so each run has its own offset: 15 is F5, 17 is F6, 23 is
  // F11. The shifted runs start again at F3: 25 is Shift-F3 and 34 is Shift-F10.
  switch (number) {
    case 1:
    case 7:
      return key(KeyName::home);
    case 2:
      return key(KeyName::insert);
    case 3:
      return key(KeyName::del);
    case 4:
    case 8:
      return key(KeyName::end);
    case 5:
      return key(KeyName::pageUp);
    case 6:
      return key(KeyName::pageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function(number - 11);
    case 23:
    case 24:
      return function(number - 12);
    case 25:
    case 26:
      return function(number - 22, kShift);
    case 28:
    case 29:
      return function(number - 23, kShift);
    case 31:
    case 32:
    case 33:
    case 34:
      return function(number - 24, kShift);
    default:
      return swallow(length);
  }
}

// The value -1 tells an absent number from a 0 that was sent: ";5" gives -1, 5, -1.
struct Params {
  int value[3] = {-1, -1, -1};
};

// Numbers separated by ';'; sub-parameters after ':' are ignored.
Params parseParams(std::string_view p) {
  Params params;
  std::size_t index = 0;
  bool inSub = false;
  for (char c : p) {
    if (c == ';') {
      ++index;
      inSub = false;
    } else if (c == ':') {
      inSub = true;
    } else if (isDigit(c) && !inSub && index < 3) {
      int& v = params.value[index];
      if (v < 0) v = 0;
      // Digits stop counting once the value reaches 100000, so it never exceeds 999999 and a long
      // run of digits cannot overflow.
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return params;
}

// CSI and SS3 sequences share these final letters, so both decoders end here. A letter not listed
// is swallowed with its whole sequence.
Decoded cursorKey(char final, std::uint8_t mods, std::size_t length) {
  switch (final) {
    case 'A':
      return keyOf(named(KeyName::up, mods), length);
    case 'B':
      return keyOf(named(KeyName::down, mods), length);
    case 'C':
      return keyOf(named(KeyName::right, mods), length);
    case 'D':
      return keyOf(named(KeyName::left, mods), length);
    case 'H':
      return keyOf(named(KeyName::home, mods), length);
    case 'F':
      return keyOf(named(KeyName::end, mods), length);
    case 'E':
    case 'G':
      return keyOf(named(KeyName::begin, mods), length);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // P to S are F1 to F4: R gives 3.
      return keyOf(named(KeyName::function, mods, static_cast<unsigned char>(final - 'P' + 1)), length);
    default:
      return swallow(length);
  }
}

// rxvt: Shift with the arrows as CSI a to d, Ctrl with them as SS3 a to d.
Decoded rxvtArrow(char final, std::uint8_t mods, std::size_t length) {
  return cursorKey(static_cast<char>(final - 'a' + 'A'), mods, length);
}

Decoded csiKey(std::string_view paramText, char final, std::size_t length) {
  // Without this test a terminal's reply such as ESC [ ? 1 ; 2 c would pass for Shift with the
  // right arrow.
  if (!paramText.empty() && paramText[0] >= '<') return swallow(length);  // private: not a key
  const Params p = parseParams(paramText);
  // The modifiers are the second number: ESC [ 1 ; 5 D has 5, so Ctrl, and becomes Ctrl-Left.
  const std::uint8_t mods = modsFromParam(p.value[1]);
  switch (final) {
    case 'Z':
      return keyOf(named(KeyName::shiftTab), length);
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return rxvtArrow(final, kShift, length);
    case '~':
      // Here the character is the third number: ESC [ 27 ; 5 ; 99 ~ is c with Ctrl, code 3.
      if (p.value[0] == 27) return charKey(p.value[2], mods, length);
      return tildeKey(p.value[0], mods, length);
    case '^':
      return tildeKey(p.value[0], kCtrl, length);
    case '$':
      return tildeKey(p.value[0], kShift, length);
    case '@':
      return tildeKey(p.value[0], kCtrl | kShift, length);
    case 'u':
      return charKey(p.value[0], mods, length);
    default:
      return cursorKey(final, mods, length);
  }
}

Decoded decodeCsi(std::string_view b, bool final) {
  const std::size_t n = b.size();
  // Alt-[ sends the same two bytes that open a sequence, so only final tells them apart.
  if (n == 2) return final ? keyOf(byteKey('[', kAlt), 2) : needMore();
  if (b[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (n == 3) return final ? swallow(3) : needMore();
    const char c = b[3];
    if (c >= 'A' && c <= 'E')
      return keyOf(named(KeyName::function, 0, static_cast<unsigned char>(c - 'A' + 1)), 4);
    // A byte that could end a sequence goes with it; any other is left to start the next key.
    return (c >= 0x40 && c <= 0x7E) ? swallow(4) : swallow(3);
  }
  std::size_t i = 2;
  while (i < n && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  // If intermediate bytes follow, i moves past this mark, and the sequence is swallowed below as
  // not a key.
  const std::size_t paramsEnd = i;
  // rxvt ends Shift with an editing key in '$', elsewhere an intermediate byte.
  if (i < n && b[i] == '$' && i > 2) return csiKey(b.substr(2, i - 2), '$', i + 1);
  while (i < n && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  if (i == n) return final ? swallow(n) : needMore();
  const char c = b[i];
  if (c < 0x40 || c > 0x7E) return swallow(i);  // broken off: that byte starts the next key
  if (i != paramsEnd) return swallow(i + 1);
  return csiKey(b.substr(2, paramsEnd - 2), c, i + 1);
}

Decoded decodeSs3(std::string_view b, bool final) {
  const std::size_t n = b.size();
  if (n == 2) return final ? keyOf(byteKey('O', kAlt), 2) : needMore();
  std::size_t i = 2;
  while (i < n && isDigit(b[i])) ++i;  // an old modifier form: ESC O 5 D
  if (i == n) return final ? swallow(n) : needMore();
  const char c = b[i];
  // Straight after ESC O such a byte shows that Alt-O was typed, and it stays for the next call.
  // After digits the broken sequence is dropped without it.
  if (c < 0x40 || c > 0x7E) return i == 2 ? keyOf(byteKey('O', kAlt), 2) : swallow(i);
  // The only number is the modifier itself, not the second as in CSI: ESC O 5 D is Ctrl-Left.
  const std::uint8_t mods = i > 2 ? modsFromParam(parseParams(b.substr(2, i - 2)).value[0]) : 0;
  const std::size_t length = i + 1;
  // The keypad in application mode.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  // The letters j to y index the 16 characters in order: j is '*', p is '0', y is '9'.
  if (c >= 'j' && c <= 'y') return keyOf(byteKey(static_cast<unsigned char>(kKeypad[c - 'j'])), length);
  switch (c) {
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return rxvtArrow(c, kCtrl, length);
    case 'M':
      return keyOf(byteKey(13), length);
    case 'X':
      return keyOf(byteKey('='), length);
    default:
      return cursorKey(c, mods, length);
  }
}

// Declared ahead because decodeEscape and decodeFrom call each other.
Decoded decodeFrom(std::string_view b, bool final, bool utf8);

Decoded decodeEscape(std::string_view b, bool final, bool utf8) {
  const Key esc = byteKey(kEsc);
  if (b.size() == 1) return final ? keyOf(esc, 1) : needMore();
  const auto c = static_cast<unsigned char>(b[1]);
  if (c == '[') return decodeCsi(b, final);
  if (c == 'O') return decodeSs3(b, final);
  if (c == kEsc) {
    // Alt with a key that is a sequence itself (ESC ESC [ A); else two Escs.
    if (b.size() == 2) return final ? keyOf(esc, 1) : needMore();
    if (b[2] != '[' && b[2] != 'O') return keyOf(esc, 1);
    // Decoded from the second Esc on: ESC ESC [ A gives up with length 3, then becomes Alt-Up with
    // length 4.
    Decoded inner = decodeEscape(b.substr(1), final, utf8);
    if (inner.status == DecodeStatus::needMore) return inner;
    if (inner.status == DecodeStatus::swallowed) return swallow(inner.length + 1);
    // The rest was a typed byte, not a cursor or editing key, so the first Esc stands alone and
    // the rest is decoded again by the next call.
    if (inner.key.name == KeyName::byte) return keyOf(esc, 1);
    inner.key.mods |= kAlt;
    inner.length += 1;
    return inner;
  }
  if (c < 32) return keyOf(esc, 1);  // Esc, then that control key
  Decoded inner = decodeFrom(b.substr(1), final, utf8);
  if (inner.status != DecodeStatus::key) {
    // The Esc goes with what it preceded, or it would turn up later as a key of its own. A
    // needMore passes through unchanged.
    if (inner.status == DecodeStatus::swallowed) inner.length += 1;
    return inner;
  }
  inner.key.mods |= kAlt;
  inner.length += 1;
  return inner;
}

Decoded decodeFrom(std::string_view b, bool final, bool utf8) {
  if (b.empty()) return needMore();
  const auto c = static_cast<unsigned char>(b[0]);
  if (c == kEsc) return decodeEscape(b, final, utf8);
  // 127 becomes the named key here, while 8 stays a byte and is left to actionForByte.
  if (c == 127) return keyOf(named(KeyName::backspace), 1);
  if (c >= 0x80 && utf8) return decodeUtf8(b, final);
  return keyOf(byteKey(c), 1);
}

bool bellsWithAlt(unsigned char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '='; }

}  // namespace

// With final set and at least one byte given, the answer is never needMore and its length is at
// least 1, so a caller that erases that length always gets on.
Decoded decodeKey(std::string_view bytes, bool final, bool utf8) { return decodeFrom(bytes, final, utf8); }

EditAction actionForKey(const Key& key) {
  const bool ctrl = (key.mods & kCtrl) != 0;
  const bool alt = (key.mods & kAlt) != 0;
  // Shift does not change the cursor and editing keys.
  const bool plain = !ctrl && !alt;
  switch (key.name) {
    case KeyName::byte:
      // Alt is tested first, so a byte with Alt never types or edits.
      if (alt) return bellsWithAlt(key.code) ? EditAction::bell : EditAction::none;
      return actionForByte(key.code);
    case KeyName::text:
      return alt ? EditAction::none : EditAction::typeChar;
    case KeyName::backspace:
      return plain ? EditAction::backspace : EditAction::none;
    case KeyName::up:
    case KeyName::down:
      return plain ? EditAction::bell : EditAction::none;
    case KeyName::left:
      if (plain) return EditAction::left;
      return ctrl && !alt ? EditAction::wordLeft : EditAction::none;
    case KeyName::right:
      if (plain) return EditAction::right;
      return ctrl && !alt ? EditAction::wordRight : EditAction::none;
    case KeyName::home:
      if (plain) return EditAction::home;
      return ctrl && !alt ? EditAction::bell : EditAction::none;
    case KeyName::end:
      if (plain) return EditAction::end;
      return ctrl && !alt ? EditAction::deleteToEnd : EditAction::none;
    case KeyName::insert:
      return plain ? EditAction::toggleInsert : EditAction::none;
    case KeyName::del:
      return plain ? EditAction::deleteChar : EditAction::none;
    case KeyName::pageUp:
    case KeyName::pageDown:
      return plain || (ctrl && !alt) ? EditAction::bell : EditAction::none;
    case KeyName::function:
      // Here Shift does count: with a modifier the key rings the bell, alone it does nothing.
      return key.mods != 0 ? EditAction::bell : EditAction::none;
    case KeyName::shiftTab:
      return EditAction::bell;
    case KeyName::begin:
    case KeyName::unknown:
      return EditAction::none;
  }
  return EditAction::none;
}

}  // namespace veskar
