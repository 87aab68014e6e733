#!/bin/sh
# SPDX-License-Identifier: MIT
# A cross build (here one that names its system, which makes CMake take it for one) writes the
# Unicode tables with a generator built for the build machine, never with the target's
# program, which that machine cannot run; and only under the build tree.
# Usage: cross_build.sh SOURCE_DIR
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
before=$(git -C "$source" status --porcelain --ignored 2>/dev/null)

if ! cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_SYSTEM_NAME=Linux -DBUILD_TESTING=OFF \
       >"$work/log" 2>&1 ||
   ! cmake --build "$work/build" --target catalogue_noqt >>"$work/log" 2>&1; then
  cat "$work/log" >&2
  echo "FAIL: the cross build of the catalogue failed" >&2
  exit 1
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -s "$work/build/generated/catalogue/unicodetables.inc" ] || fail "no tables written"
[ -x "$work/build/native-tools/skarvello-unicode-tables" ] || fail "no generator built for the build machine"
[ -e "$work/build/tools/skarvello-unicode-tables" ] && fail "the target's generator was built to write the tables"
after=$(git -C "$source" status --porcelain --ignored 2>/dev/null)
[ "$before" = "$after" ] || fail "the build wrote into the source tree"
[ "$failures" = 0 ]
