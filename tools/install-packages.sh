#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs those of the Debian packages named as arguments that are not
# installed yet. As root it runs apt-get; otherwise it prints the one command
# to run as root and fails. A name without an architecture means the
# machine's own (or an Architecture: all package): on a multiarch machine a
# foreign copy of a library does not count, and a bare "dpkg -s NAME" there
# answers "ambiguous package name". A name ending in ? is wanted only where
# the release's archive has it (a tool that some release lacks, whose tests
# skip without it): it is left out, with a note, where apt knows no
# candidate for it, also after the lists are brought up to date.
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

# available NAME: whether apt's lists hold a candidate for NAME.
available() {
  apt-cache policy "$1" 2>/dev/null | {
    while read -r key value; do
      [ "$key" = Candidate: ] && [ "$value" != "(none)" ] && exit 0
    done
    exit 1
  }
}

# take_available: those of $absent that the archive has join $missing.
take_available() {
  left=""
  for name in $absent; do
    if available "$name"; then missing="$missing $name"; else left="$left $name"; fi
  done
  absent=$left
}

missing="" absent=""
for package in "$@"; do
  case $package in
    *\?) installed "${package%\?}" || absent="$absent ${package%\?}" ;;
    *) installed "$package" || missing="$missing $package" ;;
  esac
done
take_available
note_absent() {
  [ -z "$absent" ] || echo "not in this release's archive, so not installed:$absent (its tests skip)" >&2
}
if [ -z "$missing" ]; then
  note_absent
  exit 0
fi

install="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$missing" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "run: sudo $install" >&2
  else
    echo "run as root: $install" >&2
  fi
  note_absent
  exit 1
fi

# Standard input stays the caller's (make run < input): apt and the
# maintainer scripts must not read it. A concurrent apt or dpkg run is waited
# for instead of failing at once on its lock. The lists just brought up to
# date may know a ?-package they did not before (a fresh system's are empty).
{
  apt-get -o DPkg::Lock::Timeout=600 update
  take_available
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
} </dev/null >&2
note_absent
