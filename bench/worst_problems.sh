#!/bin/bash
# SPDX-License-Identifier: MIT
# The hardest problems with printout flag 0, each as a whole process: highly
# composite A and C near 2^31 with every sign and B that no pair gives (0,
# +-1, 3, 0.5, 1E+09), 2147483520 against itself, an accept in the last row
# (F1 = 16707600, F2 = 1: no other pair gives its middle term), and the
# worst cases with a coefficient that rounds to 0; first 1,5,6, the floor
# of a process that starts, answers and ends. For each, the wall time of a
# whole process pinned to two cores, from the fork to the end of the wait
# (the mean of `perf stat -r` where perf works, otherwise the median by
# bash's clock: the fork of a shell costs more than perf's), the outcome,
# and the instructions the whole run executes (valgrind --tool=callgrind,
# when installed). The first row, /bin/true, is this machine's floor for
# starting and reaping any process.
#
#   bench/worst_problems.sh [veskar binary] [runs]
set -eu
binary=${1:-build/veskar}
runs=${2:-7}
cores=${VESKAR_BENCH_CORES:-0,1}
# The whole script runs pinned, so no taskset starts inside a timed interval.
if [ -z "${VESKAR_BENCH_PINNED:-}" ]; then
  VESKAR_BENCH_PINNED=1 exec taskset -c "$cores" "$0" "$binary" "$runs"
fi
[ -x "$binary" ] || { echo "worst_problems: no program at $binary" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

problems='1,5,6
-1643241600,-1,-1643241600
1470268800,-1,-1989187200
2147483520,0,2147483520
2147483520,1,2147483520
1643241600,1,1643241600
-1643241600,0,1643241600
1470268800,3,1470268800
1470268800,.5,-1470268800
-1470268800,1E9,-1989187200
1989187200,-1,1470268800
-1989187200,1,-1470268800
1470268800,-3.3234545E+16,-1989187200
1470268800,1,.3
.3,1,1470268800
735134400,1,.02
.02,1,735134400
720720,1,.4
1470268800,1509929984,.3'

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Microseconds from bash's clock; a date process would add its own start.
now() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }
perf_works=no
if command -v perf >/dev/null 2>&1 && perf stat -r 1 true >/dev/null 2>&1; then
  perf_works=yes
fi
run_times() {
  local i=0 start end
  if [ "$perf_works" = yes ]; then
    perf stat -r "$runs" "$@" < "$work/in" 2>&1 > /dev/null |
      awk '/seconds time elapsed/ { printf "%.2f", $1 * 1000 }'
    return
  fi
  : > "$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    "$@" < "$work/in" > /dev/null
    end=$(now)
    echo $((end - start)) >> "$work/times"
    i=$((i + 1))
  done
  median < "$work/times" | awk '{ printf "%.2f", $1 / 1000 }'
}

printf '%-38s %-8s %10s %14s %10s\n' "A, B, C" outcome ms instructions "out bytes"
printf '0\r\n1,5,6\r\nn\r\n' > "$work/in"
printf '%-38s %-8s %10s %14s %10s\n' /bin/true - "$(run_times /bin/true)" - 0
while IFS= read -r p; do
  printf '0\r\n%s\r\nn\r\n' "$p" > "$work/in"
  "$binary" < "$work/in" > "$work/out"
  if grep -q 'IS PRIME' "$work/out"; then outcome=prime; else outcome=found; fi
  bytes=$(wc -c < "$work/out")
  ms=$(run_times "$binary")
  ir=-
  if command -v valgrind >/dev/null 2>&1; then
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$binary" < "$work/in" > /dev/null 2> "$work/cg.err"
    ir=$(sed -n 's/.*Collected : //p' "$work/cg.err")
  fi
  printf '%-38s %-8s %10s %14s %10s\n' "$p" "$outcome" "$ms" "$ir" "$bytes"
done <<< "$problems"
