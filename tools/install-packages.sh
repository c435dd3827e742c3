#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs those of the Debian packages named as arguments that are not
# installed yet. As root it runs apt-get; otherwise it prints the one command
# to run as root and fails. A name without an architecture means the
# machine's own (or an Architecture: all package): on a multiarch machine a
# foreign copy of a library does not count, and a bare "dpkg -s NAME" there
# answers "ambiguous package name".
set -eu

native=$(dpkg --print-architecture)

# installed NAME[:ARCH]: whether that package is unpacked and configured.
installed() {
  case $1 in
    *:*) name=${1%%:*} wanted=${1#*:} ;;
    *) name=$1 wanted="" ;;
  esac
  dpkg-query -W -f '${db:Status-Abbrev};${Architecture}\n' "$name" 2>/dev/null | {
    while IFS=';' read -r status arch; do
      [ "$status" = "ii " ] || [ "$status" = "ii" ] || continue
      if [ -n "$wanted" ]; then
        [ "$arch" = "$wanted" ] && exit 0
      else
        [ "$arch" = "$native" ] || [ "$arch" = all ] && exit 0
      fi
    done
    exit 1
  }
}

missing=""
for package in "$@"; do
  installed "$package" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

install="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$missing" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "run: sudo $install" >&2
  else
    echo "run as root: $install" >&2
  fi
  exit 1
fi

# Standard input stays the caller's (make run < input): apt and the
# maintainer scripts must not read it. A concurrent apt or dpkg run is waited
# for instead of failing at once on its lock.
{
  apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
} </dev/null >&2
