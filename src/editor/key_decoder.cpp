// SPDX-License-Identifier: MIT
// The key decoder.
//
// The grammar of the bytes a terminal sends for one key. ESC is 27, DEL 127;
// P, I and F are a CSI's parameter bytes (0x30 to 0x3F), intermediate bytes
// (0x20 to 0x2F) and final byte (0x40 to 0x7E).
//
//   key    = ESC                 the Esc key, when a pause follows it
//          | DEL                 Backspace
//          | utf8                a character, on a UTF-8 terminal
//          | byte                any other byte: a character, or a control key
//                                by its code (every byte >= 128 without UTF-8)
//          | ESC "[" P* F        CSI, finals below
//          | ESC "O" digit* F    SS3, finals below; the digits: the modifier
//          | ESC "[" "[" A-E     F1 to F5 of the Linux console
//          | ESC rest            see "ESC followed by" below
//   utf8   = C2-DF cont | E0-EF cont cont | F0-F4 cont cont cont  (cont 80-BF)
//            taken as the console code that shows it. Overlong forms,
//            surrogates, code points past 10FFFF, characters without a
//            console code, stray continuation bytes and other leads are
//            swallowed.
//   P*     = n ";" m ";" c       numbers; what follows ":" in one of them
//                                (a sub-parameter) is ignored
//
// CSI finals; n is the first parameter, m the second (the modifier):
//   A B C D      Up, Down, Right, Left       (ESC [ 1 ; 5 C is Ctrl-Right)
//   H F          Home, End
//   E G          keypad 5 (Begin)
//   P Q R S      F1 to F4; P without a parameter is Delete (st outside the
//                application keypad, which sends F1 as SS3 P)
//   4 h          Insert (st); J without a parameter Ctrl-End, 2 K Shift-Delete
//                (st)
//   Z            Shift-Tab, whatever m says
//   a b c d      Shift with Up, Down, Right, Left (rxvt)
//   n ~          1, 7 Home; 2 Insert; 3 Delete; 4, 8 End; 5 PgUp; 6 PgDn;
//                11-15 F1-F5; 17-21 F6-F10; 23, 24 F11, F12; 25, 26, 28, 29
//                and 31-34 Shift with F3 to F10 (rxvt, Linux console)
//   n ^, n $, n @   the keys of n ~ with Ctrl, Shift, Ctrl and Shift (rxvt);
//                "$" ends the sequence only after a parameter byte
//   27 ; m ; c ~    the character of code c with m (xterm modifyOtherKeys)
//   c ; m u      the character of code c with m (kitty)
//   n ; m R      a cursor position report: row n, column m (both present;
//                F3 with modifiers, CSI 1 ; m R, reads the same: see the
//                bindings)
// The terminal's answers about itself (asked at the first line):
//   ? n ; m ... c    primary device attributes (n: the terminal's class)
//   > n ; m ... c    secondary device attributes (n: which terminal, m: version)
//   ? n ; m $ y      mode n is in state m (0 unknown, 1 set, 2 reset, 3, 4 fixed)
//   > n ; m m        xterm's key modifier option n has value m
// A CSI with intermediate bytes, with a private parameter (first byte "<",
// "=", ">" or "?"), or with another final or n is swallowed, and so is a
// mouse report in the old form, ESC [ M and three bytes of any value.
//
// SS3 finals: A to H and P to S as for CSI, with the digits as m (the old
// form ESC O 5 D); a b c d Ctrl with Up, Down, Right, Left (rxvt); j to y the
// application keypad's * + , - . / 0 to 9; M its Enter (13); X its "=".
//
// Modifiers: m = 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); Meta counts as Alt,
// and m absent or below 2 means none. A character reported with Ctrl folds
// into its control code: a letter to 1-26; "@", space, "2" to 0; "[", "3" to
// 27; "\", "4" to 28; "]", "5" to 29; "^", "6" to 30; "_", "-", "/", "7" to
// 31; Enter (13) to 10; 8 and 127 stay; any other is a key without meaning.
// Of a character report, 9 with Shift is Shift-Tab, 8 and 127 are Backspace;
// only Alt stays on the others.
//
// DCS answers: ESC P 1 $ r text ESC \ (a valid setting, text its state;
// "n SP q" is cursor style n), ESC P 0 $ r ESC \ (not known) and
// ESC P > | text ESC \ (the terminal's name and version). ESC P followed by
// anything else is Alt-P.
//
// ESC followed by:
//   a pause                    Esc
//   CR or LF                   Alt-Enter (rxvt, st)
//   "[" or "O", then a pause   Alt-[, Alt-O
//   "O", then no final byte    Alt-O; that byte starts the next key
//   ESC "[" or ESC "O"         Alt with the key of that CSI or SS3 sequence
//                              when it is a named key; else Esc first
//   ESC, then anything else    Esc; the second ESC starts the next key
//   another control code       Esc; that code is the next key
//   anything else              Alt with the key that starts there (Alt-x,
//                              Alt with Backspace, Alt with a UTF-8 character)
//
// Broken sequences: a byte that cannot continue a sequence ends it; the bytes
// before it are swallowed as one, and that byte starts the next key. A
// sequence cut short by a pause is swallowed whole. A complete sequence that
// names no key of ours is swallowed.

#include "editor/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "editor/cp437.h"
#include "editor/terminal_product.h"
#include "host/ascii.h"

namespace veskar {
namespace {

constexpr unsigned char kEsc = 27;

Decoded keyOf(Key key, std::size_t length) { return {DecodeStatus::key, key, length}; }
Decoded needMore() { return {}; }
Decoded swallow(std::size_t length) { return {DecodeStatus::swallowed, {}, length}; }

Key byteKey(unsigned char code, std::uint8_t mods = 0) { return {KeyName::byte, code, mods}; }
Key named(KeyName name, std::uint8_t mods = 0, unsigned char code = 0) { return {name, code, mods}; }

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
    if (i >= b.size()) return final ? swallow(i) : needMore();
    const auto c = static_cast<unsigned char>(b[i]);
    if ((c & 0xC0) != 0x80) return swallow(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return swallow(need);
  const int code = cp437TypedCode(cp);
  if (code < 0) return swallow(need);  // a character the console cannot show
  return keyOf(Key{KeyName::text, static_cast<unsigned char>(code), 0}, need);
}

// Ctrl with a key that is not a letter: the control code a terminal sends
// for it when it reports no modifiers (Ctrl-2 and Ctrl-Space NUL, Ctrl-3 to
// Ctrl-7 Esc to 31 beside Ctrl-[ to Ctrl-_, Ctrl-/ and Ctrl-- as Ctrl-_).
// Ctrl-Enter is LF; an ASCII letter takes its code's low five bits;
// Backspace (8, 127) keeps its code.
struct CtrlFold {
  char key;
  unsigned char code;
};
// clang-format off
constexpr CtrlFold kCtrlFolds[] = {
    {'@', 0},     {' ', 0},  {'2', 0},
    {'[', kEsc},  {'3', kEsc},
    {'\\', 28},  {'4', 28},
    {']', 29},    {'5', 29},
    {'^', 30},    {'6', 30},
    {'_', 31},    {'-', 31}, {'/', 31}, {'7', 31},
    {'\r', 10},
};
// clang-format on

// The code Ctrl makes of a key's code; nothing for a key that Ctrl makes no
// control code of.
std::optional<int> ctrlFolded(int code) {
  // The code is a whole code point: only an ASCII one is a letter here.
  if (code < 128 && isLetter(static_cast<unsigned char>(code))) return code & 0x1F;
  if (code == 8 || code == 127) return code;
  for (const CtrlFold& f : kCtrlFolds) {
    if (code == static_cast<unsigned char>(f.key)) return f.code;
  }
  return std::nullopt;
}

// A character reported with its modifiers (kitty's CSI code;mods u, xterm's
// modifyOtherKeys CSI 27;mods;code ~): Ctrl folds into the control code.
Decoded charKey(int code, std::uint8_t mods, std::size_t length) {
  if (code < 0) return swallow(length);
  if (mods & kCtrl) {
    const std::optional<int> folded = ctrlFolded(code);
    if (!folded) return keyOf(named(KeyName::unknown), length);
    code = *folded;
  }
  const std::uint8_t alt = mods & kAlt;
  if (code == 9 && (mods & kShift)) return keyOf(named(KeyName::shiftTab), length);
  if (code == 8 || code == 127) return keyOf(named(KeyName::backspace, alt), length);
  if (code < 128) return keyOf(byteKey(static_cast<unsigned char>(code), alt), length);
  const int typed = cp437TypedCode(static_cast<char32_t>(code));
  if (typed < 0) return swallow(length);
  return keyOf(Key{KeyName::text, static_cast<unsigned char>(typed), alt}, length);
}

// CSI n ~ (and rxvt's n ^, n $, n @) by its number: the editing keys and F1
// to F12 (code: the function key's number). rxvt and the Linux console send
// Shift-F3 to Shift-F10 as F13 to F20, whose Shift the number carries. Any
// other number is no key of ours.
struct TildeKey {
  int number;
  KeyName name;
  unsigned char code;
  std::uint8_t mods;
};

// clang-format off
constexpr TildeKey kTildeKeys[] = {
    {1, KeyName::home, 0, 0},
    {7, KeyName::home, 0, 0},
    {2, KeyName::insert, 0, 0},
    {3, KeyName::del, 0, 0},
    {4, KeyName::end, 0, 0},
    {8, KeyName::end, 0, 0},
    {5, KeyName::pageUp, 0, 0},
    {6, KeyName::pageDown, 0, 0},
    {11, KeyName::function, 1, 0},
    {12, KeyName::function, 2, 0},
    {13, KeyName::function, 3, 0},
    {14, KeyName::function, 4, 0},
    {15, KeyName::function, 5, 0},
    {17, KeyName::function, 6, 0},
    {18, KeyName::function, 7, 0},
    {19, KeyName::function, 8, 0},
    {20, KeyName::function, 9, 0},
    {21, KeyName::function, 10, 0},
    {23, KeyName::function, 11, 0},
    {24, KeyName::function, 12, 0},
    {25, KeyName::function, 3, kShift},
    {26, KeyName::function, 4, kShift},
    {28, KeyName::function, 5, kShift},
    {29, KeyName::function, 6, kShift},
    {31, KeyName::function, 7, kShift},
    {32, KeyName::function, 8, kShift},
    {33, KeyName::function, 9, kShift},
    {34, KeyName::function, 10, kShift},
};
// clang-format on

Decoded tildeKey(int number, std::uint8_t mods, std::size_t length) {
  for (const TildeKey& k : kTildeKeys) {
    if (k.number == number) return keyOf(named(k.name, mods | k.mods, k.code), length);
  }
  return swallow(length);
}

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
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return params;
}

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
      return keyOf(named(KeyName::function, mods, static_cast<unsigned char>(final - 'P' + 1)), length);
    default:
      return swallow(length);
  }
}

// rxvt: Shift with the arrows as CSI a to d, Ctrl with them as SS3 a to d.
Decoded rxvtArrow(char final, std::uint8_t mods, std::size_t length) {
  return cursorKey(static_cast<char>(final - 'a' + 'A'), mods, length);
}

Key answer(KeyName name, unsigned char code, int first, int second) {
  return {name, code, 0, static_cast<unsigned>(std::max(first, 0)),
          static_cast<unsigned>(std::max(second, 0))};
}

Decoded csiKey(std::string_view paramText, char final, std::size_t length) {
  const Params p = parseParams(paramText);
  const char lead = paramText.empty() ? '\0' : paramText[0];
  if (final == 'c' && (lead == '?' || lead == '>')) {
    return keyOf(answer(KeyName::deviceAttributes, static_cast<unsigned char>(lead), p.value[0], p.value[1]),
                 length);
  }
  // A key option's value; without one, nothing is known of it.
  if (final == 'm' && lead == '>' && p.value[1] >= 0) {
    return keyOf(answer(KeyName::modeReport, '>', p.value[0], p.value[1]), length);
  }
  if (lead >= '<') return swallow(length);  // private: not a key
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
      if (p.value[0] == 27) return charKey(p.value[2], mods, length);
      return tildeKey(p.value[0], mods, length);
    case 'P':
      if (p.value[0] < 0) return keyOf(named(KeyName::del), length);
      return cursorKey(final, mods, length);
    case 'h':
      return p.value[0] == 4 && p.value[1] < 0 ? keyOf(named(KeyName::insert), length) : swallow(length);
    case 'J':
      return p.value[0] < 0 ? keyOf(named(KeyName::end, kCtrl), length) : swallow(length);
    case 'K':
      return p.value[0] == 2 && p.value[1] < 0 ? keyOf(named(KeyName::del, kShift), length) : swallow(length);
    case '^':
      return tildeKey(p.value[0], kCtrl, length);
    case '$':
      return tildeKey(p.value[0], kShift, length);
    case '@':
      return tildeKey(p.value[0], kCtrl | kShift, length);
    case 'u':
      return charKey(p.value[0], mods, length);
    case 'R':
      if (p.value[0] >= 0 && p.value[1] >= 0) {
        Key report = named(KeyName::cursorReport);
        report.row = static_cast<unsigned>(p.value[0]);
        report.column = static_cast<unsigned>(p.value[1]);
        return keyOf(report, length);
      }
      return cursorKey(final, mods, length);
    default:
      return cursorKey(final, mods, length);
  }
}

Decoded decodeCsi(std::string_view b, bool final) {
  const std::size_t n = b.size();
  if (n == 2) return final ? keyOf(byteKey('[', kAlt), 2) : needMore();
  if (b[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (n == 3) return final ? swallow(3) : needMore();
    const char c = b[3];
    if (c >= 'A' && c <= 'E')
      return keyOf(named(KeyName::function, 0, static_cast<unsigned char>(c - 'A' + 1)), 4);
    return (c >= 0x40 && c <= 0x7E) ? swallow(4) : swallow(3);
  }
  if (b[2] == 'M') {  // a mouse report: button, column, row as bytes
    constexpr std::size_t kMouseReport = 6;
    if (n < kMouseReport) return final ? swallow(n) : needMore();
    return swallow(kMouseReport);
  }
  std::size_t i = 2;
  while (i < n && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  const std::size_t paramsEnd = i;
  // rxvt ends Shift with an editing key in '$', elsewhere an intermediate
  // byte; after "?" it starts the end of a mode report, "$ y".
  if (i < n && b[i] == '$' && i > 2) {
    if (b[2] != '?') return csiKey(b.substr(2, i - 2), '$', i + 1);
    if (i + 1 == n) return final ? swallow(n) : needMore();
    if (b[i + 1] == 'y') {
      const Params p = parseParams(b.substr(2, i - 2));
      return keyOf(answer(KeyName::modeReport, '?', p.value[0], p.value[1]), i + 2);
    }
  }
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
  if (c < 0x40 || c > 0x7E) return i == 2 ? keyOf(byteKey('O', kAlt), 2) : swallow(i);
  const std::uint8_t mods = i > 2 ? modsFromParam(parseParams(b.substr(2, i - 2)).value[0]) : 0;
  const std::size_t length = i + 1;
  // The keypad in application mode.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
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

// ESC P: a DCS answer when "0 $ r" or "1 $ r" (a setting's state) or "> |"
// (the terminal's name and version) follows, else Alt-P.
Decoded decodeDcs(std::string_view b, bool final) {
  const Decoded altP = keyOf(byteKey('P', kAlt), 2);
  const std::size_t n = b.size();
  if (n == 2) return final ? altP : needMore();
  const bool version = b[2] == '>';
  if (!version && b[2] != '0' && b[2] != '1') return altP;
  const std::string_view intro = version ? "|" : "$r";
  for (std::size_t i = 0; i < intro.size(); ++i) {
    if (3 + i == n) return final ? altP : needMore();
    if (b[3 + i] != intro[i]) return altP;
  }
  const std::size_t from = 3 + intro.size();
  // A setting's state and a version are short: a longer string is not an
  // answer. The cut is at a fixed length, so that it does not depend on how
  // many bytes have arrived.
  constexpr std::size_t kLongest = 64;
  const std::string_view head = b.substr(0, kLongest + 1);
  const std::size_t end = head.find(static_cast<char>(kEsc), from);
  if (end == std::string_view::npos) {
    if (head.size() > kLongest) return swallow(head.size());
    return final ? swallow(n) : needMore();
  }
  if (end + 1 == n) return final ? swallow(n) : needMore();
  if (b[end + 1] != '\\') return swallow(end);
  const std::string_view text = b.substr(from, end - from);
  if (version) {
    return keyOf(answer(KeyName::versionReport, 0, static_cast<int>(terminalProductOf(text)), 0), end + 2);
  }
  const bool cursorStyle = text.size() >= 2 && text.substr(text.size() - 2) == " q";
  const int style = cursorStyle ? parseParams(text.substr(0, text.size() - 2)).value[0] : 0;
  return keyOf(answer(KeyName::statusReport, b[2] == '1' ? 1 : 0, style, cursorStyle ? 1 : 0), end + 2);
}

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
    Decoded inner = decodeEscape(b.substr(1), final, utf8);
    if (inner.status == DecodeStatus::needMore) return inner;
    if (inner.status == DecodeStatus::swallowed) return swallow(inner.length + 1);
    if (inner.key.name == KeyName::byte) return keyOf(esc, 1);
    inner.key.mods |= kAlt;
    inner.length += 1;
    return inner;
  }
  if (c == 'P') return decodeDcs(b, final);
  if (c == '\r' || c == '\n') return keyOf(byteKey(13, kAlt), 2);
  if (c < 32) return keyOf(esc, 1);  // Esc, then that control key
  Decoded inner = decodeFrom(b.substr(1), final, utf8);
  if (inner.status != DecodeStatus::key) {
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
  if (c == 127) return keyOf(named(KeyName::backspace), 1);
  if (c >= 0x80 && utf8) return decodeUtf8(b, final);
  return keyOf(byteKey(c), 1);
}

}  // namespace

std::uint8_t modsFromParam(int param) {
  if (param < 2) return 0;
  const int bits = param - 1;
  std::uint8_t mods = 0;
  if (bits & 1) mods |= kShift;
  if (bits & (2 | 8)) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

Decoded decodeKey(std::string_view bytes, bool final, bool utf8) { return decodeFrom(bytes, final, utf8); }

}  // namespace veskar
