#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program's command line under wine: --help and --version as
# bytes (a LF alone ends each line: no text mode), --version's copyright line
# the one of LICENSE, a bad argument named on standard error with status 2;
# and standard output that cannot be written (a full device, closed) ends a
# run with status 1 and the reason, as on Linux.
set -u
program=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

"$program" --help > "$work/help" || fail "--help: status $?"
grep -q "$(printf '\r')" "$work/help" && fail "--help: a CR in its output"
grep -q '^Exit status' "$work/help" || grep -qi 'exit status' "$work/help" || fail "--help: no exit statuses"
[ "$(tail -c 1 "$work/help" | od -An -c | tr -d ' ')" = '\n' ] || fail "--help: not ended by LF"
grep -qF '|command (default LPT1)' "$work/help" || fail "--help: LPT1 not named as the default printer"

"$program" --version > "$work/version" || fail "--version: status $?"
grep -q "$(printf '\r')" "$work/version" && fail "--version: a CR in its output"
version=$(sed -n 's/^project.veskar VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(head -n 1 "$work/version")" = "veskar $version" ] || fail "--version: first line $(head -n 1 "$work/version")"
grep -qxF "$(grep -m 1 '^Copyright' "$source_dir/LICENSE")" "$work/version" || fail "--version: no copyright line"

"$program" --bogus > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "bad argument: status $status"
[ ! -s "$work/out" ] || fail "bad argument: standard output written"
[ "$(cat "$work/err")" = "veskar: unexpected argument \"--bogus\" (try --help)" ] || fail "bad argument: $(cat "$work/err")"
# lost CASE STATUS-LINE: a run's output lost, as Linux reports it.
lost() {
  local how=$1 reason=$2 status
  if [ "$how" = full ]; then
    printf '0\r1,5,6\rn\r' | "$program" > /dev/full 2> "$work/err"
  else
    printf '0\r1,5,6\rn\r' | "$program" >&- 2> "$work/err"
  fi
  status=$?
  [ "$status" = 1 ] || fail "output $how: status $status"
  [ "$(cat "$work/err")" = "veskar: standard output: $reason" ] || fail "output $how: $(cat "$work/err")"
}
lost full "No space left on device"
lost closed "Bad file descriptor"
echo "command line and lost output: as on Linux"
