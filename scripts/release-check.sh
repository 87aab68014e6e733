#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the tree on a fresh Debian RELEASE as a newcomer would: a minimal system made with
# debootstrap from the mirror this machine's apt uses, a fresh clone of the tree's HEAD in it,
# then scripts/run.sh, scripts/test.sh, a Release and a sanitizer build, scripts/package.sh,
# lintian on the packages, and the packages installed. Prints one line a step with its time and
# result; a compiler warning or a skipped test fails its step. Removes everything it made when
# it ends, the logs too unless a step failed. Needs root and the mirror; takes minutes.
# Usage: scripts/release-check.sh RELEASE   (bookworm, trixie or sid)
#   MIRROR overrides the mirror, JOBS the parallel jobs, KEEP_LOGS=1 keeps the logs.
set -euo pipefail
if [ $# -ne 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '3,10s/^# \{0,1\}//p' "$0"
  [ $# -eq 1 ] && exit 0 || exit 2
fi
release=$1
case "$release" in
  bookworm | trixie | sid) ;;
  *) echo "release-check.sh: unknown release '$release' (bookworm, trixie or sid)" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "release-check.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)

# The Debian archives this machine's apt uses: machine_archive debian (or debian-security).
machine_archive() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }
         $1 == "URIs:" { print $2 }' |
    grep -E "/$1/?\$" | head -n 1
}
mirror=${MIRROR:-$(machine_archive debian || true)}
mirror=${mirror:-http://deb.debian.org/debian}
# The security archive too, as a freshly installed stable release has it.
security=$(machine_archive debian-security || true)
security=${security:-${mirror%/debian*}/debian-security}

root=
logs=
failed=0
cleanup() {
  local status=$?
  if [ -n "$root" ]; then
    # Whatever a step left running in the system, such as a display server.
    local p
    for p in /proc/[0-9]*; do
      [ "$p/root/root/skarvello" -ef "$root/root/skarvello" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    findmnt -rn -o TARGET | grep -E "^$root(/|$)" | sort -r | while read -r m; do umount -l "$m"; done
    if findmnt -rn -o TARGET | grep -qE "^$root(/|$)"; then
      echo "release-check $release: $root is still mounted; left in place" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  fi
  if [ -n "$logs" ]; then
    if [ "$failed" -eq 0 ] && [ "$status" -eq 0 ] && [ -z "${KEEP_LOGS:-}" ]; then
      rm -rf "$logs"
    else
      echo "release-check $release: logs in $logs"
    fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
root=$(mktemp -d "${TMPDIR:-/var/tmp}/skarvello-$release.XXXXXX")
logs=$(mktemp -d "${TMPDIR:-/var/tmp}/skarvello-$release-logs.XXXXXX")
chmod 755 "$root"

# report STEP START RESULT DETAILS: the step's line.
report() {
  printf 'release-check %s: %-12s %-6s %5d s  %s\n' "$release" "$1" "$3" $((SECONDS - $2)) "$4"
  [ "$3" = passed ] || failed=$((failed + 1))
}
# The compiler's and linker's warnings in LOG, and CMake's but the one debhelper always causes
# by passing Debian's usual variables to a project that does not use them all.
warning_lines() {
  awk '/(^|[^ ]):[0-9]+(:[0-9]+)?: warning:|(^|\/)(cc1plus|cc1|ld|collect2|lto-wrapper|lto1|mold|lld): warning:/ { print; next }
       cmake != "" { if ($0 !~ /Manually-specified variables were not used/) print cmake; cmake = "" }
       /^CMake (Deprecation )?Warning/ { cmake = $0 }' "$1" | sort -u
}
# built STEP START LOG STATUS DETAILS: the line of a step that builds; a warning fails it.
built() {
  local n result=passed
  n=$(warning_lines "$3" | wc -l)
  [ "$4" -eq 0 ] && [ "$n" -eq 0 ] || result=FAILED
  report "$1" "$2" "$result" "$n compiler warnings${5:+; $5}"
  warning_lines "$3" | head -n 20
}
# step LOG COMMAND: runs COMMAND in the system, its output to LOG; its exit status in $status.
step() {
  status=0
  in_root "$2" >"$1" 2>&1 || status=$?
}
# in_root COMMAND: runs COMMAND with bash in the tree inside the system, with a clean environment.
# The system is made the root of a mount namespace of its own rather than a chroot, where the
# kernel refuses the user namespaces that some tests make.
in_root() {
  unshare --mount --propagation private /bin/sh -c '
    mount --rbind "$0" "$0" && cd "$0" && mkdir -p .host && pivot_root . .host && cd / &&
    umount -l /.host && rmdir /.host && exec "$@"' "$root" \
    /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${JOBS:+JOBS=$JOBS} \
    /bin/bash -c "cd /root/skarvello && $1"
}

start=$SECONDS
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
  { report debootstrap "$start" FAILED "see $logs/debootstrap.log"; exit 1; }
# What the tests need of a running system: the kernel's file systems, device nodes and
# terminals, a /run of its own; no service is started by a package.
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# A stable release is brought up to date from its updates and security archives, as a
# freshly installed one is.
sources() {
  echo "deb $mirror $release main"
  [ "$release" = sid ] && return
  echo "deb $mirror $release-updates main"
  echo "deb $security $release-security main"
}
sources >"$root/etc/apt/sources.list"
apt_in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    /bin/sh -c "$1" >>"$logs/debootstrap.log" 2>&1
}
# A mirror that serves a snapshot may serve a Release file past its validity; apt then refuses
# every update, and so would the scripts under test.
stale=
if apt_in_root 'apt-get update -q 2>&1 | tee /dev/stderr | grep -q "is expired"'; then
  echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99release-check"
  stale=", its Release file expired (validity not checked)"
fi
if apt_in_root 'apt-get update -q && apt-get upgrade -y -q'; then
  report debootstrap "$start" passed "$mirror$stale, Debian $(cat "$root/etc/debian_version")"
else
  report debootstrap "$start" FAILED "see $logs/debootstrap.log"
  exit 1
fi
# A clone of its own objects: one of a tree that borrows them from another would be broken inside.
git clone -q --no-local "$here" "$root/root/skarvello"

start=$SECONDS
step "$logs/run.log" scripts/run.sh
built run.sh "$start" "$logs/run.log" "$status" "$(grep -m1 '^received ' "$logs/run.log" || echo 'no delivery')"

start=$SECONDS
step "$logs/test.log" scripts/test.sh
closing=$(grep -E '^[0-9]+% tests passed' "$logs/test.log" | tail -n 1)
skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$logs/test.log" | grep -cE '^\s+[0-9]+ - ' || true)
[ "$skipped" -eq 0 ] || status=1
built test.sh "$start" "$logs/test.log" "$status" "$skipped tests skipped; ${closing:-no test ran}"
sed -n '/^The following tests \(did not run\|FAILED\):/,/^$/p' "$logs/test.log"

# Builds the tests do not make: optimised without debugging aids, and the sanitizers' as CI has it.
start=$SECONDS
step "$logs/release.log" 'cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON &&
  cmake --build build-release -j"${JOBS:-$(nproc)}"'
built release "$start" "$logs/release.log" "$status"

start=$SECONDS
step "$logs/sanitize.log" 'cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DSKARVELLO_SANITIZE=ON -DSKARVELLO_FUZZ=OFF && cmake --build build-sanitize -j"${JOBS:-$(nproc)}"'
built sanitize "$start" "$logs/sanitize.log" "$status"

start=$SECONDS
step "$logs/package.log" 'scripts/package.sh /root/out'
debs=$(cd "$root/root/out" 2>/dev/null && ls ./*.deb 2>/dev/null | tr '\n' ' ' || true)
built package.sh "$start" "$logs/package.log" "$status" "${debs:-no packages}"
[ -n "$debs" ] || exit 1

start=$SECONDS
in_root 'cd /root/out && lintian --display-info --pedantic ./*.changes' >"$logs/lintian.log" 2>&1 || true
count() { grep -cE "^[$1]: " "$logs/lintian.log" || true; }
if [ "$(count EW)" -eq 0 ] && ! grep -qE '^(internal error|error):' "$logs/lintian.log"; then result=passed; else result=FAILED; fi
report lintian "$start" "$result" "$(count EWIP) tags: $(count E) errors, $(count W) warnings, $(count I) info, $(count P) pedantic"
grep -E '^[EWIP]: |^(internal error|error):' "$logs/lintian.log" || true

start=$SECONDS
if in_root 'cd /root/out && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./*.deb && skarvello-cli --version && skarvello --version' \
  >"$logs/install.log" 2>&1; then
  result=passed
else
  result=FAILED
fi
report install "$start" "$result" "$(tail -n 2 "$logs/install.log" | tr '\n' ' ')"
exit $((failed > 0))
