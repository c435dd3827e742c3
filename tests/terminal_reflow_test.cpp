// SPDX-License-Identifier: MIT
#include "editor/terminal_reflow.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/key_decoder.h"

namespace veskar {
namespace {

// The answers as each terminal sent them (to CSI c, then to the identity
// batch: CSI > c, DECRQSS, DECRQM 1036, XTVERSION, CSI c), decoded as the
// key reader decodes them.
TerminalAnswers answersFrom(std::string bytes) {
  TerminalAnswers answers;
  while (!bytes.empty()) {
    const Decoded d = decodeKey(bytes, true, true);
    if (d.status == DecodeStatus::key) answers.note(d.key);
    bytes.erase(0, std::max<std::size_t>(d.length, 1));
  }
  return answers;
}

struct Row {
  const char* name;
  TerminalName named;
  std::string answers;
  Reflow reflow;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class ReflowOfTerminal : public ::testing::TestWithParam<Row> {};

TEST_P(ReflowOfTerminal, FromItsNameAndAnswers) {
  const Row& r = GetParam();
  EXPECT_EQ(reflowOf(r.named, answersFrom(r.answers)), r.reflow);
}

INSTANTIATE_TEST_SUITE_P(
    Seen, ReflowOfTerminal,
    ::testing::Values(
        Row{"Xterm", TerminalName::unknown,
            "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[>41;379;0c\x1bP1$r2 q\x1b\\\x1b[?1036;2$y"
            "\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
            Reflow::keepsRows},
        Row{"Mlterm", TerminalName::unknown,
            "\x1b[?63;1;2;3;4;6;7;15;18;22;29c\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
            Reflow::keepsRows},
        Row{"VimTerminal", TerminalName::unknown,
            "\x1b[?1;2c\x1b[>0;100;0c\x1bP>|libvterm(0.3)\x1b\\\x1b[?1;2c", Reflow::keepsRows},
        // Neovim's libvterm answers no version; inside tmux $TMUX still says tmux.
        Row{"NeovimTerminalInTmux", TerminalName::tmux, "\x1b[?1;2c\x1b[>0;100;0c\x1b[?1;2c",
            Reflow::keepsRows},
        Row{"Mosh", TerminalName::unknown, "\x1b[?62c\x1b[>1;10;0c\x1b[?62c", Reflow::keepsRows},
        Row{"Kitty", TerminalName::unknown, "\x1b[?62;c\x1b[>1;4000;26c\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c",
            Reflow::rewraps},
        Row{"Konsole", TerminalName::unknown,
            "\x1b[?62;1;4c\x1b[>1;115;0c\x1bP>|Konsole 22.12.3\x1b\\\x1b[?62;1;4c", Reflow::toLineStart},
        Row{"RxvtUnicode", TerminalName::rxvt, "\x1b[?1;2c\x1b[>85;95;0c\x1b[?1;2c", Reflow::toLineStart},
        Row{"Tmux", TerminalName::tmux, "\x1b[?1;2c\x1b[>84;0;0c\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c",
            Reflow::rewraps},
        Row{"TmuxByItsAnswer", TerminalName::unknown, "\x1b[?1;2c\x1b[>84;0;0c\x1b[?1;2c", Reflow::rewraps},
        Row{"Screen", TerminalName::screen, "\x1b[?1;2c\x1b[>83;40900;0c\x1b[?1;2c", Reflow::rewraps},
        Row{"Vte", TerminalName::unknown, "\x1b[?65;1;9c\x1b[>65;7000;1c\x1b[?65;1;9c", Reflow::rewraps},
        // Asked no more after the class-6 answer: TERM tells.
        Row{"St", TerminalName::st, "", Reflow::keepsRows},
        Row{"Alacritty", TerminalName::alacritty, "\x1b[?6c", Reflow::rewraps},
        // Class 6 under another name: st or alacritty.
        Row{"ClassSixUnnamed", TerminalName::unknown, "\x1b[?6c", Reflow::unknown},
        // Identity 1 without a version: mosh's 10 is known, others not (an
        // old VTE, or konsole over a relay that drops XTVERSION).
        Row{"IdentityOneOfAnotherVersion", TerminalName::unknown, "\x1b[?62;1;4c\x1b[>1;115;0c\x1b[?62;1;4c",
            Reflow::unknown},
        Row{"IdentityZeroOfAnotherVersion", TerminalName::unknown, "\x1b[?61;6;7c\x1b[>0;10;1c\x1b[?61;6;7c",
            Reflow::unknown},
        Row{"UnknownVersionFallsToTheName", TerminalName::rxvt,
            "\x1b[?1;2c\x1b[>0;10;1c\x1bP>|WezTerm 20230712\x1b\\\x1b[?1;2c", Reflow::toLineStart},
        Row{"Silent", TerminalName::unknown, "", Reflow::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veskar
