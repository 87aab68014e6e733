#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source package and the binary packages skarvello-cli and skarvello into
# OUT_DIR, from an upstream tarball made of the source tree as it is now (with git: the tracked
# files and new ones not ignored; without: every file but the build and output directories), so
# that the tree itself stays clean. Usage: scripts/package.sh OUT_DIR
# JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
if [ $# -ne 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '3,7s/^# \{0,1\}//p' "$0"
  [ $# -eq 1 ] && exit 0 || exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" --package
mkdir -p "$1"
out=$(cd "$1" && pwd)

changelog=$here/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream=${version%-*}
# The tarball's times are the changelog's, so that two runs give the same bytes.
export SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
work=$(mktemp -d)
# Open to all, as a build tree is: some tests run the programs as another user.
chmod 0755 "$work"
trap 'rm -rf "$work"' EXIT
list=$work/files
if [ -e "$here/.git" ] && command -v git >/dev/null; then
  # A file deleted but not yet committed is still listed.
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$here/$f" ] && printf '%s\0' "$f"; done >"$list"
else
  (cd "$here" && find . \( -path './build*' -o -path ./out -o -path ./.git -o -path './obj-*' \) -prune \
     -o \( -type f -o -type l \) -printf '%P\0') >"$list"
fi
# The Debian directory goes in its own archive, as the source format wants.
grep -zv '^debian/' "$list" |
  tar -C "$here" --null -T - --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --transform="s,^,skarvello-$upstream/," -cf - | xz -6 >"$work/skarvello_$upstream.orig.tar.xz"

src=$work/skarvello-$upstream
tar -C "$work" -xf "$work/skarvello_$upstream.orig.tar.xz"
grep -z '^debian/' "$list" | tar -C "$here" --null -T - -cf - | tar -C "$src" -xf -

# The build runs the fast tests, so it needs what they need unless told not to (nocheck).
if ! (cd "$src" && dpkg-checkbuilddeps ${DEB_BUILD_PROFILES:+-P"${DEB_BUILD_PROFILES// /,}"} 2>/dev/null); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
    ${DEB_BUILD_PROFILES:+-P"${DEB_BUILD_PROFILES// /,}"} "$src"
fi
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -us -uc)
find "$work" -maxdepth 1 -type f -name "*_$upstream*" -exec cp -t "$out" {} +
ls "$out"/skarvello_"$version".dsc "$out"/skarvello-cli_"$version"_*.deb "$out"/skarvello_"$version"_*.deb
