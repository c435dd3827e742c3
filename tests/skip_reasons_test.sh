#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/skip-reasons.sh on a ctest log of the test's own: the names and
# messages of the skipped tests, a message of several lines on one, nothing
# of a test that passed (also one that printed a line ending in "Skipped")
# or failed, and nothing at all without a log.
# Usage: skip_reasons_test.sh TOOLS/skip-reasons.sh
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# block NAME RESULT-LINES...: one test's output as ctest logs it.
block() {
  local name=$1
  shift
  printf '1/3 Testing: %s\nOutput:\n----\n[ RUN      ] %s\n' "$name" "$name"
  printf '%s\n' "$@"
  printf '<end of output>\n\n'
}

mkdir -p "$work/none" "$work/build/Testing/Temporary"
{
  block InX11Terminal.Keys/st '/src/tests/terminal_xterm_test.cpp:49: Skipped' 'no st on PATH' '' \
    '[  SKIPPED ] InX11Terminal.Keys/st (0 ms)' '[  PASSED  ] 0 tests.' \
    '[  SKIPPED ] 1 test, listed below:' '[  SKIPPED ] InX11Terminal.Keys/st'
  block Printer.Plain 'mode line: Skipped' '[       OK ] Printer.Plain (3 ms)'
  block Spooler.Prints '/src/tests/spooler_test.cpp:80: Skipped' 'cupsd did not start:' 'port in use' \
    '[  SKIPPED ] Spooler.Prints (12 ms)'
  block Display.Wraps '/src/tests/display_test.cpp:10: Failure' '[  FAILED  ] Display.Wraps (1 ms)'
} > "$work/build/Testing/Temporary/LastTest.log"

expected='Skipped tests, and why:
  InX11Terminal.Keys/st: no st on PATH
  Spooler.Prints: cupsd did not start:; port in use'
# case BUILD EXPECTED
for case in "build|$expected" "none|"; do
  dir=${case%%|*} want=${case#*|}
  got=$("$script" "$work/$dir" 2>&1)
  status=$?
  if [ "$status" != 0 ] || [ "$got" != "$want" ]; then
    printf 'FAIL %s: status %s, output:\n%s\nexpected:\n%s\n' "$dir" "$status" "$got" "$want"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && echo "skip reasons: all cases pass"
exit $((failures > 0))
