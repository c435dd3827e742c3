#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A printer command that goes on after the run (a spooler) holds no handle
# of veskar's: standard output's reader sees its end when veskar ends, not
# when the command does. The command lingers 20 s after its input ends, then
# leaves a mark; the pipeline must have ended before the mark is there. The
# run itself ends as on Linux: with no time to wait, Device timeout (24).
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '2\r1,5,6\rn\r' |
  VESKAR_PRINTER_TIMEOUT=0 VESKAR_PRINTER="|veskar_paper --linger 20 $work/paper" "$program" 2> "$work/err" |
  cat > "$work/out"
status=${PIPESTATUS[1]}
if [ -e "$work/paper.done" ]; then
  echo "standard output ended only with the printer command"
  exit 1
fi
[ "$status" = 24 ] || { echo "status $status, expected 24"; cat "$work/err"; exit 1; }
grep -q 'is still running after 0 s and is left running' "$work/err" || { cat "$work/err"; exit 1; }
echo "the run's output ended before its printer command"
