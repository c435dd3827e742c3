#!/bin/sh
# SPDX-License-Identifier: MIT
# Tries the committed tree as a newcomer on a fresh Debian SUITE would: a
# minbase chroot made by debootstrap with only make and git added, the last
# commit cloned into it, then the README's two commands run there: make run
# fed the README's session (its answer checked), then make check. Fails when
# either fails. As root only (debootstrap, chroot, mounts).
#
#   tools/chroot-check.sh SUITE
#
# Settings (environment):
#   MIRROR=URL  the Debian mirror; by default the one this machine's apt
#               sources name for its own release
#   AS_USER=1   then the same again as an ordinary user, in a clone of its
#               own, with the packages root installed
#   PACKAGE=1   then also make package (lintian's tags shown), and make
#               package in two unpacked copies of make dist's archive: the
#               three .debs must be the same bytes
#   JOBS=N, CMAKE_FLAGS=...  passed to make inside (CI's -DVESKAR_WERROR=ON:
#               a build that passes with warnings as errors passes without)
#   KEEP=1      keep the chroot (its path is printed); it is always unmounted
#   CHROOT_PARENT=DIR  where the chroot is made (default /var/tmp)
set -eu

suite=${1:-}
if [ -z "$suite" ]; then
  echo "usage: tools/chroot-check.sh SUITE (for example trixie or bookworm)" >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  echo "chroot-check: run as root (debootstrap, chroot and mount need it)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  echo "chroot-check: debootstrap is missing (apt-get install debootstrap)" >&2
  exit 1
}
repo=$(git rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)

mirror=${MIRROR:-$("$repo/tools/debian-mirror.sh")} || {
  echo "chroot-check: no Debian mirror for this machine's release in /etc/apt/sources.list*; set MIRROR=URL" >&2
  exit 1
}

parent=${CHROOT_PARENT:-/var/tmp}
root=$(mktemp -d "$parent/veskar-chroot-$suite.XXXXXX")
# mktemp's 0700 would keep every user but root out of the chroot's /.
chmod 755 "$root"

# Every way out: what runs in the chroot ends (a daemon a test left would
# keep its mounts busy), everything mounted under it goes, innermost first
# (also what a failed debootstrap left), and the chroot is removed unless KEEP
# is set, and never while anything is still mounted in it.
cleanup() {
  status=$?
  trap - EXIT INT TERM HUP
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] || continue
    kill -KILL "${proc#/proc/}" 2>/dev/null || true
  done
  for m in $(awk -v under="$root/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m" || status=1
  done
  if grep -qF " $root/" /proc/self/mounts; then
    echo "chroot-check: still mounted under $root; left in place" >&2
    exit 1
  fi
  rm -f "$root.debootstrap.log"
  if [ -n "${KEEP:-}" ]; then
    echo "chroot-check: the chroot stays at $root" >&2
  else
    rm -rf "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

step() { printf '\n=== chroot-check %s: %s\n' "$suite" "$*"; }

step "debootstrap --variant=minbase --include=make,git $suite from $mirror"
started=$(date +%s)
debootstrap --variant=minbase --include=make,git "$suite" "$root" "$mirror" > "$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log" >&2
  echo "chroot-check: debootstrap failed" >&2
  exit 1
}
echo "made in $(($(date +%s) - started)) s"

# What the suite uses of the kernel: processes, pseudo-terminals (a devpts
# of the chroot's own, so that its /dev/ptmx hands out its ptys), and shared
# memory for the X server.
mount_in() {
  target=$root$1
  shift
  mount "$@" "$target"
}
mount_in /proc -t proc proc
mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs

# A package's maintainer script starts no service here: the chroot is no
# running system (a CUPS daemon started now would outlive the check).
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# in_chroot USER COMMAND: COMMAND in USER's home, run by a login shell, so
# with the PATH a fresh login there has (/etc/profile's, by user). Waited for
# in the background, so that a TERM or HUP reaches the cleanup at once, not
# only after the command (a whole make check) has ended.
in_chroot() {
  user=$1 home=/root
  [ "$user" = root ] || home=/home/$user
  chroot --userspec="$user:$user" "$root" /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" \
    SHELL=/bin/sh ${JOBS:+JOBS=$JOBS} ${CMAKE_FLAGS:+CMAKE_FLAGS="$CMAKE_FLAGS"} /bin/sh -l -c "cd && $2" &
  wait $!
}

session=$(printf '0\r\n1,5,6\r\nn\r\n')

# newcomer USER: clones the commit and runs the README's two commands.
newcomer() {
  user=$1 home=/root
  [ "$user" = root ] || home=/home/$user
  step "git clone (commit $commit) into $home/veskar, as $user"
  git clone --quiet --no-hardlinks "$repo" "$root$home/veskar"
  git -C "$root$home/veskar" checkout --quiet --detach "$commit"
  chroot "$root" chown -R "$user:$user" "$home/veskar"

  step "printf '0\\r\\n1,5,6\\r\\nn\\r\\n' | make run, as $user"
  printf '%s' "$session" > "$root/tmp/session.in"
  in_chroot "$user" "cd veskar && make run < /tmp/session.in > \"\$HOME/veskar-session.out\"" || {
    echo "chroot-check: make run failed" >&2
    exit 1
  }
  # The README's answer: the factors of 1,5,6 after their heading, and the
  # run's normal end at the question.
  answer=$(tr -d '\r' < "$root$home/veskar-session.out")
  printf '%s\n' "$answer"
  printf '%s\n' "$answer" | grep -A 2 -x '\* FACTORS \*' | grep -qxF '( 1 X + 2 )  ( 1 X + 3 )' &&
    printf '%s\n' "$answer" | tail -n 1 | grep -qxF 'DO YOU WANT TO RUN ANOTHER PROBLEM (Y/N) ? n' || {
    echo "chroot-check: make run did not answer 1,5,6 with ( 1 X + 2 )  ( 1 X + 3 )" >&2
    exit 1
  }

  step "make check, as $user"
  in_chroot "$user" "cd veskar && make check" || {
    echo "chroot-check: make check failed" >&2
    exit 1
  }
  [ -n "${PACKAGE:-}" ] || return 0

  step "make package, as $user"
  in_chroot "$user" "cd veskar && make package" || {
    echo "chroot-check: make package failed" >&2
    exit 1
  }
  step "make dist, then make package in two unpacked copies of the archive, as $user"
  in_chroot "$user" 'cd veskar && make dist && for n in 1 2; do
      rm -rf ../release$n && mkdir ../release$n && tar -xzf veskar-*.tar.gz -C ../release$n &&
      make -C ../release$n/veskar-* package > /dev/null || exit 1
    done &&
    sha256sum build-package/veskar_*.deb ../release*/veskar-*/build-package/veskar_*.deb &&
    cmp build-package/veskar_*.deb ../release1/veskar-*/build-package/veskar_*.deb &&
    cmp build-package/veskar_*.deb ../release2/veskar-*/build-package/veskar_*.deb' || {
    echo "chroot-check: the release archive's packages are not the checkout's" >&2
    exit 1
  }
}

newcomer root
if [ -n "${AS_USER:-}" ]; then
  chroot "$root" useradd --create-home --shell /bin/sh newcomer
  newcomer newcomer
fi
step "passed"
