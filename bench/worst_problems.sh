#!/bin/bash
# SPDX-License-Identifier: MIT
# The hardest problems with printout flag 0, each as a whole process: highly
# composite A and C near 2^31 with every sign and B that no pair gives (0,
# +-1, 3, 0.5, 1E+09), 2147483520 against itself, an accept in the last row
# (F1 = 16707600, F2 = 1: no other pair gives its middle term), the worst
# cases with a coefficient that rounds to 0, and -0.3, 569257984, 1862340480
# (accepted after 16,795 progress lines); first 1,5,6, the floor of a process
# that starts, answers and ends. For each, the wall time of a whole process
# pinned to two cores, from the fork to the end of the wait by bash's clock,
# the median and the least of the runs (perf stat's elapsed time is not
# used: on a virtual machine it gave 1.5 us for some runs of 2 ms); the
# outcome; and the instructions the whole run executes (valgrind
# --tool=callgrind, when installed). The first row, /bin/true, is this
# machine's floor for starting and reaping any process.
#
# Every timed run is started on its own with the input file opened afresh
# (perf stat -r N hands one open file to every run, and each run after the
# first reads its end), and its standard output and status must be those
# of an untimed first run, or the benchmark fails; "each run" shows the
# bytes every run wrote, counted.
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
1470268800,1509929984,.3
-.3,569257984,1862340480'

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run of the command with $work/in as its standard input, its output in
# $work/run.out: appends its microseconds to $work/times, sets status.
timed_run() {
  local start end
  status=0
  # Microseconds from bash's clock, read in this shell: a command
  # substitution or a date process would add a fork of its own.
  start=${EPOCHREALTIME/[.,]/}
  "$@" < "$work/in" > "$work/run.out" || status=$?
  end=${EPOCHREALTIME/[.,]/}
  echo $((end - start)) >> "$work/times"
}

# Times $runs runs of the command, each checked against $work/ref.out and
# $ref_status; sets ms (the median), least (the shortest) and each (the
# bytes written by every run, with how many runs wrote them).
time_runs() {
  local i=0
  : > "$work/times"
  : > "$work/sizes"
  while [ "$i" -lt "$runs" ]; do
    timed_run "$@"
    wc -c < "$work/run.out" >> "$work/sizes"
    if [ "$status" != "$ref_status" ] || ! cmp -s "$work/run.out" "$work/ref.out"; then
      echo "worst_problems: $* run $((i + 1)) of $runs wrote $(wc -c < "$work/run.out") bytes with status $status, the first run $(wc -c < "$work/ref.out") with status $ref_status" >&2
      exit 1
    fi
    i=$((i + 1))
  done
  ms=$(median < "$work/times" | awk '{ printf "%.2f", $1 / 1000 }')
  least=$(sort -n "$work/times" | head -n 1 | awk '{ printf "%.2f", $1 / 1000 }')
  each=$(sort -n "$work/sizes" | uniq -c | awk '{ printf "%s%s x%s", sep, $2, $1; sep = ", " }')
}

# The untimed first run: the output and status every timed run must repeat.
reference_run() {
  ref_status=0
  "$@" < "$work/in" > "$work/ref.out" || ref_status=$?
}

row() { printf '%-38s %-8s %6s %9s %9s %14s  %s\n' "$@"; }
echo "runs: $runs, cores: $cores, load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc --all) processors"
row "A, B, C" outcome status "ms" "least ms" instructions "each run: bytes x runs"
printf '0\r\n1,5,6\r\nn\r\n' > "$work/in"
reference_run /bin/true
time_runs /bin/true
row /bin/true - "$ref_status" "$ms" "$least" - "$each"
while IFS= read -r p; do
  printf '0\r\n%s\r\nn\r\n' "$p" > "$work/in"
  reference_run "$binary"
  if [ "$ref_status" != 0 ]; then
    echo "worst_problems: $p ended with status $ref_status" >&2
    exit 1
  fi
  if grep -q 'IS PRIME' "$work/ref.out"; then outcome=prime; else outcome=found; fi
  time_runs "$binary"
  ir=-
  if command -v valgrind >/dev/null 2>&1; then
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$binary" < "$work/in" > /dev/null 2> "$work/cg.err"
    ir=$(sed -n 's/.*Collected : //p' "$work/cg.err")
  fi
  row "$p" "$outcome" "$ref_status" "$ms" "$least" "$ir" "$each"
done <<< "$problems"
