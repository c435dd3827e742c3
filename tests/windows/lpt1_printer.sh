#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The default printer, LPT1, as wine maps it: the prefix's dosdevices/lpt1
# made a link to a file (the paper must be the Linux transcript's bytes),
# then to /dev/full (the run must end "Out of paper" as on Linux). The link
# the prefix had is put back.
set -u
program=$1 transcripts=$2
: "${WINEPREFIX:?the wine prefix}"
work=$(mktemp -d)
link=$WINEPREFIX/dosdevices/lpt1
saved=$(readlink "$link" 2>/dev/null || true)
restore() {
  rm -f "$link"
  [ -z "$saved" ] || ln -s "$saved" "$link"
  rm -rf "$work"
}
trap restore EXIT
ok=1

# run CASE TARGET: the run of CASE.in with lpt1 linked to TARGET, compared
# with CASE.out and CASE.status.
run() {
  local case=$transcripts/$1
  rm -f "$link"
  ln -s "$2" "$link"
  (cd "$work" && env -u VESKAR_PRINTER "$program" < "$case.in" 2> "$work/stderr" | cat > "$work/out"; exit "${PIPESTATUS[0]}")
  local status=$?
  cmp -s "$work/out" "$case.out" || { echo "$1 through lpt1: output differs"; cat "$work/stderr"; ok=0; }
  [ "$status" = "$(tr -d '[:space:]' < "$case.status")" ] || { echo "$1 through lpt1: status $status"; ok=0; }
}

: > "$work/paper"
run printer_flag2_spooler "$work/paper"
cmp -s "$work/paper" "$transcripts/printer_flag2_spooler.printer" ||
  { echo "the paper through lpt1 differs:"; od -c "$work/paper" | head -20; ok=0; }
run printer_flag2_out_of_paper /dev/full
[ $ok = 1 ] && echo "lpt1: a file and a full device, as on Linux"
[ $ok = 1 ]
