// SPDX-License-Identifier: MIT
// The terminals told apart by their name and version (XTVERSION's answer,
// DCS > | text ST), where their device attributes are alike: konsole, kitty
// and mosh all answer a secondary identity of 1, libvterm and alacritty 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace veskar {

enum class TerminalProduct : std::uint8_t {
  none,  // no answer
  other,
  xterm,     // "XTerm(379)"
  konsole,   // "Konsole 22.12.3"
  kitty,     // "kitty(0.26.5)"
  libvterm,  // "libvterm(0.3)": vim's :terminal (neovim's answers no version)
  tmux,      // "tmux 3.3a"
};

constexpr TerminalProduct terminalProductOf(std::string_view version) {
  if (version.starts_with("XTerm(")) return TerminalProduct::xterm;
  if (version.starts_with("Konsole ")) return TerminalProduct::konsole;
  if (version.starts_with("kitty(")) return TerminalProduct::kitty;
  if (version.starts_with("libvterm(")) return TerminalProduct::libvterm;
  if (version.starts_with("tmux ")) return TerminalProduct::tmux;
  return TerminalProduct::other;
}

}  // namespace veskar
