#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# veskar.exe at wine's own console, in a tmux pane of a private server: a
# short editing session typed as keys (Left, overwrite, Insert, Backspace,
# Ctrl-Right, Ctrl-End), read back from the pane. Wine's console
# makes key events of what tmux sends; it knows no Home or End from tmux
# (they arrive as no key at all), so they are not typed here. Skipped
# (status 77) without tmux.
set -u
program=$1
command -v tmux >/dev/null || { echo "skipped: tmux missing (Debian: tmux)"; exit 77; }
: "${WINEPREFIX:?the wine prefix}"
socket=veskar-wine-$$
work=$(mktemp -d)
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "$*"
  echo "--- the pane:"
  t capture-pane -p -t smoke
  exit 1
}
# waitFor TEXT: until the pane shows TEXT (30 s at most).
waitFor() {
  for _ in $(seq 300); do
    t capture-pane -p -t smoke | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed: $1"
}

t new-session -d -s smoke -x 80 -y 25 \
  "WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all $program; echo \"EXIT=\$?\" > '$work/status'; sleep 60"
waitFor "2 = 1 + OUTPUT TO PRINTER ?"
t send-keys -t smoke 0 Enter
waitFor "ENTER A,B,C ?"
# 1,9,7; Left three times and 5 over the 9; Insert and x before the comma,
# Backspace takes it again; Ctrl-Right to the 7, Ctrl-End, 6: 1,5,6.
t send-keys -t smoke '1,9,7'
waitFor "ENTER A,B,C ? 1,9,7"
t send-keys -t smoke Left Left Left 5
waitFor "ENTER A,B,C ? 1,5,7"
t send-keys -t smoke IC x
waitFor "ENTER A,B,C ? 1,5x,7"
t send-keys -t smoke BSpace C-Right C-End 6
waitFor "ENTER A,B,C ? 1,5,6"
t send-keys -t smoke Enter
waitFor "( 1 X + 2 )  ( 1 X + 3 )"
waitFor "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?"
# Ctrl-C is a key at the console: the break, then the closing prompt's key.
t send-keys -t smoke C-c
waitFor "*Break*"
waitFor "Hit any key to return to system"
# Keys typed during the prompt's pause are dropped: one is typed each second
# until the run has ended.
for _ in $(seq 30); do
  t send-keys -t smoke x
  for _ in $(seq 10); do
    [ -s "$work/status" ] && break 2
    sleep 0.1
  done
done
[ "$(cat "$work/status" 2>/dev/null)" = "EXIT=130" ] || fail "the run ended $(cat "$work/status" 2>/dev/null)"
echo "--- the pane at the end:"
t capture-pane -p -t smoke | sed -e '/^$/d'
