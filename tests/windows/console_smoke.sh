#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# veskar.exe at wine's own console, in a tmux pane of a private server: a
# short editing session typed as keys (Left, overwrite, Insert, Delete,
# Backspace, Ctrl-Left, Ctrl-End), read back from the pane. Wine's console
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
# 1,9,7 -> Left Left Left, 5 over the 9 -> Insert, x before the comma ->
# Delete it again... then Ctrl-Left to the 7, Ctrl-End, 6: 1,5,6.
t send-keys -t smoke '1,9,7'
waitFor "ENTER A,B,C ? 1,9,7"
t send-keys -t smoke Left Left Left 5
waitFor "ENTER A,B,C ? 1,5,7"
t send-keys -t smoke IC x
waitFor "ENTER A,B,C ? 1,5x,7"
t send-keys -t smoke BSpace C-Left C-End 6
waitFor "ENTER A,B,C ? 1,5,6"
t send-keys -t smoke Enter
waitFor "( 1 X + 2 )  ( 1 X + 3 )"
waitFor "DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ?"
t send-keys -t smoke n Enter
for _ in $(seq 300); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ "$(cat "$work/status" 2>/dev/null)" = "EXIT=0" ] || fail "the run ended $(cat "$work/status" 2>/dev/null)"
echo "--- the pane at the end:"
t capture-pane -p -t smoke | sed -e '/^$/d'
