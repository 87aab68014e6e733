#!/bin/sh
# SPDX-License-Identifier: MIT
# The Unicode tables as the generator writes them into a tree: the same bytes from every run, and
# no table file at all (nor a piece of one) after a run whose writes failed, which would leave a
# cut table to be checked in, and an earlier table as it was.
# Usage: unicode_tables_output.sh SKARVELLO_UNICODE_TABLES
set -u
generator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
tables="catalogue/unicodetables.h base/unicodetables.h"
tree() { for t in $tables; do mkdir -p "$1/$(dirname "$t")"; done; }

tree "$work/first"
tree "$work/second"
if ! "$generator" "$work/first" || ! "$generator" "$work/second"; then fail "a run failed"; fi
for t in $tables; do
  cmp -s "$work/first/$t" "$work/second/$t" || fail "two runs wrote different $t"
done
grep -q '^inline constexpr std::array<TCodeMap, [0-9]*> SimpleFolds' "$work/first/catalogue/unicodetables.h" ||
  fail "no folding table: $(head -c 200 "$work/first/catalogue/unicodetables.h")"

# A limit on the file size (1 KiB), so that the writes fail past it, or a tree without the
# tables' folders. Then: no table where there was none, and an earlier table left as it was.
for case in "limit:none" "limit:earlier" "absent:none"; do
  how=${case%%:*} before=${case#*:}
  dir=$work/$case
  mkdir -p "$dir"
  [ "$how" = absent ] || tree "$dir"
  [ "$before" = earlier ] && for t in $tables; do cp "$work/first/$t" "$dir/$t"; done
  (trap '' XFSZ; [ "$how" = limit ] && ulimit -f 2; exec "$generator" "$dir") 2>"$work/err"
  status=$?
  [ "$status" != 0 ] || fail "$case: a failed write ended with status 0"
  grep -q "^skarvello-unicode-tables: cannot write " "$work/err" || fail "$case: no reason given: $(cat "$work/err")"
  for t in $tables; do
    if [ "$before" = earlier ]; then
      cmp -s "$work/first/$t" "$dir/$t" || fail "$case: the earlier $t was changed"
    fi
  done
  left=$(cd "$dir" && find . -type f | sort)
  if [ "$before" = earlier ]; then
    expected=$(for t in $tables; do echo "./$t"; done | sort)
  else
    expected=
  fi
  [ "$left" = "$expected" ] || fail "$case: left behind: $left"
done

[ "$failures" = 0 ]
