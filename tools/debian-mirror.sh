#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the Debian mirror that this machine's apt sources name for its own
# release (VERSION_CODENAME of os-release): the first URI of a one-line entry
# (deb [options] URI SUITE ...) or of a deb822 stanza (Types: deb, URIs:,
# Suites:) whose suites hold the release itself. Security, updates and
# third-party archives name other suites and are passed over. Fails, printing
# nothing, where none does.
#   tools/debian-mirror.sh [ETC]   (ETC: /etc by default)
set -eu
etc=${1:-/etc}
codename=$(. "$etc/os-release" && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || exit 1
for f in "$etc/apt/sources.list" "$etc"/apt/sources.list.d/*.list "$etc"/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  case $f in
    *.sources)
      awk -v want="$codename" '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " want " ") && uris != "") {
            split(uris, u, " "); print u[1]; found = 1; exit
          }
          types = uris = suites = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        tolower($1) == "types:" { $1 = ""; types = $0 }
        tolower($1) == "uris:" { $1 = ""; uris = $0; sub(/^ +/, "", uris) }
        tolower($1) == "suites:" { $1 = ""; suites = $0; sub(/^ +/, "", suites) }
        END { if (!found) flush() }' "$f"
      ;;
    *)
      awk -v want="$codename" '
        $1 == "deb" {
          i = 2
          if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          if ($(i + 1) == want) { print $i; exit }
        }' "$f"
      ;;
  esac
done | head -n 1 | grep .
