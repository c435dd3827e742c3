#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/debian-mirror.sh on apt sources of the test's own: the release's own
# mirror is found in a deb822 file and in a one-line list (with options),
# past security, updates, third-party and deb-src entries and comments; a
# machine whose sources name no mirror of its release fails.
# Usage: debian_mirror_test.sh TOOLS/debian-mirror.sh
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# etc NAME CODENAME FILE CONTENT [FILE CONTENT ...]: an /etc of its own.
etc() {
  local dir=$work/$1
  mkdir -p "$dir/apt/sources.list.d"
  printf 'ID=debian\nVERSION_CODENAME=%s\n' "$2" > "$dir/os-release"
  shift 2
  while [ $# -gt 0 ]; do
    printf '%s\n' "$2" > "$dir/apt/$1"
    shift 2
  done
}

etc deb822 bookworm sources.list.d/debian.sources 'Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://mirror.example/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main' sources.list.d/nodesource.sources 'Types: deb
URIs: https://node.example/node_20.x
Suites: nodistro
Components: main'
etc one-line trixie sources.list '# deb http://old.example/debian trixie main
deb http://security.example/debian-security trixie-security main
deb-src http://src.example/debian trixie main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian trixie main' \
  sources.list.d/cloud.list 'deb https://cloud.example/apt cloud-sdk-trixie main'
etc none bookworm sources.list 'deb http://security.example/debian-security bookworm-security main'
etc no-codename '' sources.list 'deb http://mirror.example/debian bookworm main'

# case NAME STATUS OUTPUT
while IFS='|' read -r name want_status want_out; do
  got=$("$script" "$work/$name" 2>&1)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$got" != "$want_out" ]; then
    printf 'FAIL %s: status %s, output "%s"; expected %s, "%s"\n' "$name" "$status" "$got" "$want_status" "$want_out"
    failures=$((failures + 1))
  fi
done <<'CASES'
deb822|0|http://mirror.example/debian
one-line|0|http://mirror.example/debian
none|1|
no-codename|1|
CASES
[ "$failures" = 0 ] && echo "debian mirror: all cases pass"
exit $((failures > 0))
