#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/install-packages.sh against a package database of the test's own:
# dpkg, dpkg-query, id, apt-get and sudo are stand-ins on a PATH that holds
# nothing else, so each case decides what is installed, in which
# architecture, who runs it and whether sudo exists.
# Usage: install_packages_test.sh TOOLS/install-packages.sh
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"

# The database: one "name;status;architecture" line per installed copy, the
# status as the first two letters dpkg-query abbreviates it to ("ii", "rc").
cat > "$bin/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f FORMAT NAME
name=$4 found=1
while IFS=';' read -r n status arch; do
  [ "$n" = "$name" ] || continue
  printf '%s ;%s\n' "$status" "$arch"  # the abbreviation's third column: no error
  found=0
done < "$FAKE_DB"
exit $found
EOF
cat > "$bin/dpkg" <<'EOF'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
EOF
cat > "$bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
# Records its arguments, and whatever it could read from standard input.
cat > "$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >> "$FAKE_LOG"
if [ "$3" = update ] && [ -n "$FAKE_UPDATED" ]; then
  for n in $FAKE_UPDATED; do echo "$n"; done > "$FAKE_ARCHIVE"
fi
if IFS= read -r line; then echo "read: $line" >> "$FAKE_LOG"; fi
exit "${FAKE_APT_STATUS:-0}"
EOF
# The archive apt's lists know: one name a line in FAKE_ARCHIVE; an update
# replaces them with FAKE_UPDATED's, where set (a fresh system's empty lists).
cat > "$bin/apt-cache" <<'EOF'
#!/bin/sh
# apt-cache policy NAME
while read -r n; do
  [ "$n" = "$2" ] && printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2"
done < "$FAKE_ARCHIVE"
exit 0
EOF
chmod +x "$bin"/*

failures=0
# check NAME UID SUDO(yes/no) DB ARGS STATUS OUTPUT APT-LOG
#   DB: "name;status;arch" lines separated by blanks; OUTPUT and APT-LOG:
#   the exact standard error and apt-get record expected ("" for none).
check() {
  local name=$1 uid=$2 sudo=$3 db=$4 args=$5 want_status=$6 want_out=$7 want_apt=$8
  tr ' ' '\n' <<< "$db" > "$work/db"
  : > "$work/log"
  rm -f "$bin/sudo"
  if [ "$sudo" = yes ]; then printf '#!/bin/sh\n' > "$bin/sudo" && chmod +x "$bin/sudo"; fi
  local out status
  # shellcheck disable=SC2086
  tr ' ' '\n' <<< "${FAKE_KNOWN:-}" > "$work/archive"
  out=$(echo "the caller's input" | env -i PATH="$bin" FAKE_DB="$work/db" FAKE_UID="$uid" \
    FAKE_LOG="$work/log" FAKE_APT_STATUS="${FAKE_APT_STATUS:-0}" FAKE_ARCHIVE="$work/archive" \
    FAKE_UPDATED="${FAKE_UPDATED:-}" /bin/sh "$script" $args 2>&1)
  status=$?
  local apt
  apt=$(cat "$work/log")
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || [ "$apt" != "$want_apt" ]; then
    echo "FAIL $name: status $status (want $want_status)"
    echo "  output:  [$out]"
    echo "  wanted:  [$want_out]"
    echo "  apt-get: [$apt]"
    echo "  wanted:  [$want_apt]"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

installs='apt-get -o DPkg::Lock::Timeout=600 update
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends'

check "everything installed natively" 1000 no "g++;ii;amd64 tmux;ii;amd64" "g++ tmux" 0 "" ""
check "a foreign copy beside the native one (multiarch)" 1000 no \
  "libvterm-dev;ii;amd64 libvterm-dev;ii;armhf" "libvterm-dev" 0 "" ""
check "only a foreign copy is not the native package" 1000 no "libvterm-dev;ii;i386" "libvterm-dev" 1 \
  "missing packages: libvterm-dev
run as root: apt-get install -y --no-install-recommends libvterm-dev" ""
check "an Architecture: all package" 1000 no "googletest;ii;all" "googletest" 0 "" ""
check "removed, its configuration kept" 1000 no "tmux;rc;amd64" "tmux" 1 \
  "missing packages: tmux
run as root: apt-get install -y --no-install-recommends tmux" ""
check "a named architecture is that one" 1000 no "libc6;ii;amd64 libc6;ii;armhf" "libc6:armhf libc6:i386" 1 \
  "missing packages: libc6:i386
run as root: apt-get install -y --no-install-recommends libc6:i386" ""
check "never heard of" 1000 no "" "xvfb" 1 \
  "missing packages: xvfb
run as root: apt-get install -y --no-install-recommends xvfb" ""
check "not root, sudo there" 1000 yes "" "xvfb xterm" 1 \
  "missing packages: xvfb xterm
run: sudo apt-get install -y --no-install-recommends xvfb xterm" ""
check "root installs what is missing, reading nothing of the caller's input" 0 no "g++;ii;amd64" \
  "g++ tmux xvfb" 0 "" "$installs tmux xvfb"
check "root, nothing missing: no apt-get at all" 0 no "tmux;ii;amd64" "tmux" 0 "" ""
FAKE_APT_STATUS=100 check "root, apt-get fails: so does the install" 0 no "" "tmux" 100 "" \
  "apt-get -o DPkg::Lock::Timeout=600 update"

# A name ending in ? only where the release's archive has it.
FAKE_KNOWN="mlterm" check "?: installed, nothing to do" 0 no "mlterm;ii;amd64" "mlterm?" 0 "" ""
FAKE_KNOWN="mlterm" check "?: in the archive, installed with the rest" 0 no "" "tmux mlterm?" 0 "" \
  "$installs tmux mlterm"
check "?: not in the archive, left out with a note" 0 no "tmux;ii;amd64" "tmux mlterm?" 0 \
  "not in this release's archive, so not installed: mlterm (its tests skip)" ""
FAKE_UPDATED="tmux mlterm" check "?: known only after the update, installed" 0 no "" "tmux mlterm?" 0 "" \
  "$installs tmux mlterm"
FAKE_UPDATED="tmux" check "?: unknown also after the update, the rest installed" 0 no "" "tmux mlterm?" 0 \
  "not in this release's archive, so not installed: mlterm (its tests skip)" "$installs tmux"
FAKE_KNOWN="mlterm" check "?: not root, named in the line to run" 1000 no "" "mlterm? xvfb" 1 \
  "missing packages: xvfb mlterm
run as root: apt-get install -y --no-install-recommends xvfb mlterm" ""

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
