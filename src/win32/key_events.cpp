// SPDX-License-Identifier: MIT
#include "win32/key_events.h"

#include <cstdint>

#include "host/utf8.h"

namespace veskar {
namespace {

// The console's virtual-key codes of the keys named here.
enum : std::uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkClear = 0x0C,
  kVkReturn = 0x0D,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVk2 = 0x32,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkOemMinus = 0xBD,
};

constexpr char kEsc = '\x1b';

bool alt(std::uint32_t c) { return (c & (controls::kLeftAlt | controls::kRightAlt)) != 0; }
bool ctrl(std::uint32_t c) { return (c & (controls::kLeftCtrl | controls::kRightCtrl)) != 0; }
bool shift(std::uint32_t c) { return (c & controls::kShift) != 0; }
// AltGr is reported as right Alt with left Ctrl.
bool altGr(std::uint32_t c) { return (c & controls::kRightAlt) != 0 && (c & controls::kLeftCtrl) != 0; }

// xterm's modifier parameter; 1 is none.
int modifier(std::uint32_t c) { return 1 + (shift(c) ? 1 : 0) + (alt(c) ? 2 : 0) + (ctrl(c) ? 4 : 0); }

// CSI final, or CSI 1 ; m final with modifiers.
std::string csiLetter(char final, int m) {
  if (m == 1) return std::string{kEsc, '[', final};
  std::string out{kEsc, '[', '1', ';'};
  out.append(std::to_string(m));
  out += final;
  return out;
}

// CSI n ~, or CSI n ; m ~ with modifiers.
std::string csiTilde(int n, int m) {
  std::string out{kEsc, '['};
  out += std::to_string(n);
  if (m != 1) {
    out += ';';
    out.append(std::to_string(m));
  }
  out += '~';
  return out;
}

// The sequence of a key named by its virtual-key code; empty for others.
std::string namedKey(const ConsoleKey& key) {
  const int m = modifier(key.controls);
  switch (key.virtualKey) {
    case kVkUp:
      return csiLetter('A', m);
    case kVkDown:
      return csiLetter('B', m);
    case kVkRight:
      return csiLetter('C', m);
    case kVkLeft:
      return csiLetter('D', m);
    case kVkHome:
      return csiLetter('H', m);
    case kVkEnd:
      return csiLetter('F', m);
    case kVkClear:  // the keypad's 5 without NumLock
      return csiLetter('E', m);
    case kVkInsert:
      return csiTilde(2, m);
    case kVkDelete:
      return csiTilde(3, m);
    case kVkPrior:
      return csiTilde(5, m);
    case kVkNext:
      return csiTilde(6, m);
    case kVkTab:
      if (shift(key.controls)) return std::string{kEsc, '[', 'Z'};
      return alt(key.controls) ? std::string{kEsc, '\t'} : std::string{'\t'};
    case kVkReturn:
      if (alt(key.controls)) return std::string{kEsc, '\r'};
      return ctrl(key.controls) ? std::string{'\n'} : std::string{'\r'};
    case kVkBack: {
      const std::string code{ctrl(key.controls) ? '\b' : '\x7f'};
      return alt(key.controls) ? std::string{kEsc, code[0]} : code;
    }
    case kVkEscape:
      return std::string{kEsc};
    default:
      break;
  }
  if (key.virtualKey >= kVkF1 && key.virtualKey <= kVkF12) {
    const int f = key.virtualKey - kVkF1;  // 0 for F1
    if (f < 4) {
      if (m == 1) return std::string{kEsc, 'O', static_cast<char>('P' + f)};
      return csiLetter(static_cast<char>('P' + f), m);
    }
    static constexpr int kTilde[] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5 to F12
    return csiTilde(kTilde[f - 4], m);
  }
  return {};
}

// The character a key without one of its own stands for, to be reported
// with its modifiers: a letter, a digit, the minus; 0 for any other.
char keyCharacter(std::uint16_t virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char>(virtualKey - 'A' + 'a');
  if (virtualKey >= '0' && virtualKey <= '9') return static_cast<char>(virtualKey);
  if (virtualKey == kVkOemMinus) return '-';
  return 0;
}

}  // namespace

std::string KeyEvents::bytesOf(const ConsoleKey& key) {
  const std::string once = bytesOfOnce(key);
  std::string out;
  for (unsigned i = 0; i < (key.repeat == 0 ? 1U : key.repeat); ++i) out += once;
  return out;
}

std::string KeyEvents::bytesOfOnce(const ConsoleKey& key) {
  if (!key.down) {
    // Alt let go after a code typed on the keypad: the character typed.
    if (key.virtualKey != kVkMenu || key.character == 0) return {};
  } else if (std::string named = namedKey(key); !named.empty()) {
    return named;
  }
  const char16_t c = key.character;
  if (c == 0) {
    if (!key.down) return {};
    const std::uint32_t held = key.controls;
    // Ctrl-2 and Ctrl-Space make NUL, as on a terminal.
    if (ctrl(held) && (key.virtualKey == kVk2 || key.virtualKey == kVkSpace)) {
      return alt(held) ? std::string{kEsc, '\0'} : std::string(1, '\0');
    }
    const char report = keyCharacter(key.virtualKey);
    if (report == 0 || (!ctrl(held) && !alt(held))) return {};
    std::string out{kEsc, '[', '2', '7', ';'};
    out.append(std::to_string(modifier(held)));
    out += ';';
    out.append(std::to_string(static_cast<int>(report)));
    out += '~';
    return out;
  }
  if (c >= 0xD800 && c <= 0xDBFF) {
    highSurrogate_ = c;
    return {};
  }
  char32_t cp = c;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (highSurrogate_ == 0) return {};
    cp = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (c - 0xDC00);
  }
  highSurrogate_ = 0;
  std::string out;
  const std::uint32_t held = key.controls;
  if (key.down && alt(held) && (!altGr(held) || c < 0x20)) out += kEsc;
  appendUtf8(out, cp);
  return out;
}

}  // namespace veskar
