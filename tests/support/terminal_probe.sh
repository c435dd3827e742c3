#!/bin/sh
# SPDX-License-Identifier: MIT
# Asks the terminal on standard input for its cursor style (DECRQSS) and the
# state of mode 1036 (DECRQM, Alt sends ESC), and prints the answers on one
# line, ESC shown as "^", after the word given: what a test compares before
# and after a run. The primary device attributes request comes last; its
# answer ends the reading (or a pause of half a second).
saved=$(stty -g)
stty raw -echo min 0 time 5
printf '\033P$q q\033\\\033[?1036$p\033[c'
answer=$(dd bs=1 count=200 2>/dev/null | tr '\033' '^' | sed 's/\^\[?[0-9;]*c$//')
stty "$saved"
printf '%s %s\n' "$1" "$answer"
