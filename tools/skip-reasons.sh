#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints, for each test that GoogleTest skipped in the last ctest run of
# BUILD, its name and the message it skipped with (ctest itself lists only
# the names): tools/skip-reasons.sh BUILD. Prints nothing when none skipped.
set -eu
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /:[0-9]+: Skipped$/ { reason = ""; inside = 1; next }
  inside && /^\[  SKIPPED \] / {
    name = $0
    sub(/^\[  SKIPPED \] /, "", name)
    sub(/ \([0-9]+ ms\)$/, "", name)
    if (!count++) print "Skipped tests, and why:"
    print "  " name ": " reason
    inside = 0
    next
  }
  inside && $0 != "" { reason = reason == "" ? $0 : reason "; " $0 }
' "$log"
