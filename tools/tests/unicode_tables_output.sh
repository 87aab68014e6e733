#!/bin/sh
# SPDX-License-Identifier: MIT
# The generated Unicode tables as a build takes them: the same bytes from every run, and no
# table file at all (nor a piece of one) after a run whose writes failed, where a make would
# take a cut file as up to date and stop in the compiler, or build from an old one.
# Usage: unicode_tables_output.sh SKARVELLO_UNICODE_TABLES
set -u
generator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! "$generator" "$work/first.inc" || ! "$generator" "$work/second.inc"; then fail "a run failed"; fi
cmp -s "$work/first.inc" "$work/second.inc" || fail "two runs wrote different tables"
grep -q '^inline constexpr std::array<TCodeMap, [0-9]*> SimpleFolds' "$work/first.inc" ||
  fail "no folding table: $(head -c 200 "$work/first.inc")"

# WRITE_FAILS: a limit on the file size (1 KiB), so that the writes fail past it, or an absent
# directory. Then: no table where there was none, and an earlier table left as it was.
for case in "limit:none" "limit:earlier" "absent:none"; do
  how=${case%%:*} before=${case#*:}
  out=$work/$case/unicodetables.inc
  mkdir -p "$work/$case"
  [ "$before" = earlier ] && cp "$work/first.inc" "$out"
  [ "$how" = absent ] && out=$work/$case/gone/unicodetables.inc
  (trap '' XFSZ; [ "$how" = limit ] && ulimit -f 2; exec "$generator" "$out") 2>"$work/err"
  status=$?
  [ "$status" != 0 ] || fail "$case: a failed write ended with status 0"
  grep -q "^skarvello-unicode-tables: cannot write " "$work/err" || fail "$case: no reason given: $(cat "$work/err")"
  if [ "$before" = earlier ]; then
    cmp -s "$work/first.inc" "$out" || fail "$case: the earlier table was changed"
  else
    [ -e "$out" ] && fail "$case: a table was left after the failed write ($(wc -c <"$out") bytes)"
  fi
  for left in "$(dirname "$out")"/* "$(dirname "$out")"/.[!.]*; do
    [ -e "$left" ] && [ "$left" != "$out" ] && fail "$case: left behind: $left"
  done
done

[ "$failures" = 0 ]
