#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages skarvello-cli and skarvello into OUT_DIR, from a copy of the source
# tree (the tracked files and new ones not ignored, as they are now), so that the tree itself
# stays clean. Usage: scripts/package.sh OUT_DIR
# JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
if [ $# -ne 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '3,6s/^# \{0,1\}//p' "$0"
  [ $# -eq 1 ] && exit 0 || exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" --package
mkdir -p "$1"
out=$(cd "$1" && pwd)

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/skarvello-$version
mkdir "$src"
if git -C "$here" rev-parse --show-toplevel >/dev/null 2>&1; then
  # A file deleted but not yet committed is still listed.
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$here/$f" ] && printf '%s\0' "$f"; done |
    tar -C "$here" --null -T - -cf - | tar -C "$src" -xf -
else
  tar -C "$here" --exclude='./build*' --exclude=./out -cf - . | tar -C "$src" -xf -
fi

(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -b -us -uc)
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.changes' -o -name '*.buildinfo' \) \
  -exec cp -t "$out" {} +
ls "$out"/skarvello-cli_"$version"_*.deb "$out"/skarvello_"$version"_*.deb
