#!/bin/sh
# SPDX-License-Identifier: MIT
# veskar against PARI/GP's factor on the same factorable trinomials: two
# batches of 10,000 problems (small coefficients, and A and C up to 1.6E+07),
# each solved in one process: veskar with printout flag 0 from a file, gp
# with one factor() per problem in one session. Both pinned to the same two
# cores, in alternated rounds; the medians and their ratio are printed.
#
#   bench/against_gp.sh [veskar binary] [rounds]
#
# Needs gp (Debian package pari-gp); without it the comparison is skipped
# with a message and status 77.
set -eu
binary=${1:-build/veskar}
rounds=${2:-5}
cores=${VESKAR_BENCH_CORES:-0,1}
count=10000
if ! command -v gp >/dev/null 2>&1; then
  echo "against_gp: gp not found (Debian package pari-gp); nothing compared" >&2
  exit 77
fi
[ -x "$binary" ] || { echo "against_gp: no program at $binary" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Factorable problems (p1 X + p2)(q1 X + q2): every coefficient and the
# middle term exact as a single (at most 2^24 in magnitude).
problems() {  # batch seed limit
  awk -v n="$count" -v seed="$2" -v limit="$3" 'BEGIN {
    srand(seed)
    while (made < n) {
      p1 = 1 + int(rand() * limit); q1 = 1 + int(rand() * limit)
      p2 = 1 + int(rand() * limit); q2 = 1 + int(rand() * limit)
      if (rand() < 0.5) p2 = -p2
      if (rand() < 0.5) q2 = -q2
      if (rand() < 0.3) { q1 = -q1 }
      a = p1 * q1; b = p1 * q2 + p2 * q1; c = p2 * q2
      if (a * a > 16777216 * 16777216 || b * b > 16777216 * 16777216 || c * c > 16777216 * 16777216) continue
      print a "," b "," c
      made++
    }
  }' > "$work/$1.txt"
  awk 'BEGIN { printf "0\r\n" } { printf "%s\r\n%s\r\n", $0, (NR < '"$count"' ? "y" : "n") }' \
    "$work/$1.txt" > "$work/$1.veskar"
  awk -F, '{ printf "factor(%s*x^2+(%s)*x+(%s));\n", $1, $2, $3 }' "$work/$1.txt" > "$work/$1.gp"
}
problems small 1 9
problems large 2 4096

# Wall microseconds of one run, its output dropped.
timed() {
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for batch in small large; do
  # Every problem must be answered, none reported prime.
  taskset -c "$cores" "$binary" < "$work/$batch.veskar" > "$work/$batch.out"
  answers=$(grep -c 'ANSWER FOR' "$work/$batch.out" || true)
  if [ "$answers" -ne "$count" ]; then
    echo "against_gp: $batch batch: $answers answers for $count problems" >&2
    exit 1
  fi
  : > "$work/$batch.vt"
  : > "$work/$batch.gt"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    timed taskset -c "$cores" "$binary" < "$work/$batch.veskar" >> "$work/$batch.vt"
    timed taskset -c "$cores" gp -q -f < "$work/$batch.gp" >> "$work/$batch.gt"
    i=$((i + 1))
  done
  v=$(median < "$work/$batch.vt")
  g=$(median < "$work/$batch.gt")
  awk -v b="$batch" -v v="$v" -v g="$g" -v n="$count" -v r="$rounds" 'BEGIN {
    printf "%s: %d problems, median of %d: veskar %.1f ms, gp %.1f ms, veskar/gp %.2f\n", b, n, r, v / 1000, g / 1000, v / g
  }'
done
