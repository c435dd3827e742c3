#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program on CASE.in as a real process (standard output a pipe) and
# compares its output with CASE.out byte for byte and its status with CASE.status.
# CASE.env, when present, holds NAME=VALUE lines added to the environment;
# with TRANSCRIPT_SYSTEM set (windows), CASE.$TRANSCRIPT_SYSTEM.env replaces
# it where present (a printer command written for that system).
# CASE.printer, when present, must equal the file printer.out that the run
# leaves in its working directory (@WORK@ in CASE.env) byte for byte.
# CASE.err, when present, must equal its standard error byte for byte (an
# empty one: nothing written there); without it standard error is shown.
set -u
binary=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
envs=()
env_file=$case.env
if [ -n "${TRANSCRIPT_SYSTEM-}" ] && [ -f "$case.$TRANSCRIPT_SYSTEM.env" ]; then
  env_file=$case.$TRANSCRIPT_SYSTEM.env
fi
if [ -f "$env_file" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && envs+=("${line//@WORK@/$work}")
  done < "$env_file"
fi
( cd "$work" && env "${envs[@]}" "$binary" < "$case.in" 2> "$work/stderr" | cat > "$work/actual" ; exit "${PIPESTATUS[0]}" )
status=$?
expected_status=$(tr -d '[:space:]' < "$case.status")
ok=1
if ! cmp -s "$work/actual" "$case.out"; then
  echo "output differs from $case.out:"
  diff <(od -c "$case.out") <(od -c "$work/actual") | head -40
  ok=0
fi
if [ -f "$case.printer" ] && ! cmp -s "$work/printer.out" "$case.printer"; then
  echo "printer output differs from $case.printer:"
  diff <(od -c "$case.printer") <(od -c "$work/printer.out" 2>&1) | head -40
  ok=0
fi
if [ -f "$case.err" ]; then
  if ! cmp -s "$work/stderr" "$case.err"; then
    echo "standard error differs from $case.err:"
    diff <(od -c "$case.err") <(od -c "$work/stderr") | head -40
    ok=0
  fi
else
  cat "$work/stderr" >&2
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  ok=0
fi
[ $ok = 1 ]
