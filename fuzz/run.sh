#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of BUILD_DIR for SECONDS each, from its seed corpus
# (fuzz/corpus/<target>/; new finds go to BUILD_DIR/corpus/<target>/, not
# into the tree). An input that breaks an invariant, crashes or hangs is left
# in fuzz/regressions/<target>/, which the everyday suite replays, and the run
# fails. Prints the executions reached per target.
set -uo pipefail
build=$1 seconds=$2
cd "$(dirname "$0")/.."

# Longest input per target: a typed line, a key sequence, a scripted session.
declare -A max_len=([line_input]=300 [editor]=1024 [key_decoder]=256 [whole_run]=4096)

status=0
summary=""
for binary in "$build"/fuzz_*; do
  [ -x "$binary" ] || continue
  target=${binary##*/fuzz_}
  work="$build/corpus/$target"
  regressions="fuzz/regressions/$target"
  log="$build/fuzz_$target.log"
  mkdir -p "$work" "$regressions"
  echo "== fuzz_$target: $seconds s"
  "$binary" -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]:-4096}" \
    -print_final_stats=1 -artifact_prefix="$regressions/" "$work" "fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ $rc -ne 0 ]; then
    status=1
    echo "fuzz_$target FAILED (exit $rc); input saved in $regressions/:"
    grep -E "invariant broken|ERROR|SUMMARY|Test unit written" "$log" | head -20
  fi
  summary+=$(printf '%-12s %12s executions  %8s/s  %s' "$target" "${execs:-?}" "${rate:-?}" \
    "$([ $rc -eq 0 ] && echo clean || echo FAILED)")$'\n'
done
echo "== fuzzing summary ($seconds s per target)"
printf '%s' "$summary"
exit $status
