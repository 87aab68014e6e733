#!/bin/sh
# SPDX-License-Identifier: MIT
# skarvello-cli list on a real directory of made-up samples: rows, escapes, errors, exit codes.
set -eu
make_samples=$1
cli=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$make_samples" "$tmp/s" >/dev/null
"$make_samples" "$tmp/s" >/dev/null  # a second run changes nothing
# Names a shell script would trip on: a backslash, a tab, a byte that is not UTF-8.
printf 'x' > "$tmp/s/back\\slash.us"
printf 'x' > "$tmp/s/$(printf 'tab\there.us')"
printf 'x' > "$tmp/s/$(printf 'caf\351.us')"
# Two- and four-byte UTF-8 in a name.
printf 'x' > "$tmp/s/$(printf 'm\303\266\360\237\216\256.us')"
# A game name with a NUL, a backslash and a control character, stored pair-swapped.
{ printf '\067\200\100\022'; head -c 28 /dev/zero; printf '\000N\\L\033x              '; } > "$tmp/s/odd.us"
# A game name with letters of the Western code page above ASCII: e-acute and the euro sign.
{ printf '\067\200\100\022'; head -c 28 /dev/zero; printf '\200\351ba                '; } > "$tmp/s/uml.us"

"$cli" list "$tmp/s" > "$tmp/out" || fail "list exit $?"
tab=$(printf '\t')
cat > "$tmp/want" <<WANT
alpine_rally.v64${tab}ALPINE RALLY 64     ${tab}32 MBit${tab}v64
back\\\\slash.us${tab}ILLEGAL NAME${tab}0 MBit${tab}-
caf\\xE9.us${tab}ILLEGAL NAME${tab}0 MBit${tab}-
cosmic_bounce.v64${tab}COSMIC BOUNCE       ${tab}64 MBit${tab}v64
harbour_hop.usa${tab}ILLEGAL NAME${tab}32 MBit${tab}z64
meadow_quest.pal${tab}MEADOW QUEST (E)    ${tab}32 MBit${tab}v64
m$(printf '\303\266\360\237\216\256').us${tab}ILLEGAL NAME${tab}0 MBit${tab}-
odd.us${tab}N\\x00L\\\\X\\x1B              ${tab}0 MBit${tab}v64
tab\\x09here.us${tab}ILLEGAL NAME${tab}0 MBit${tab}-
tiny_tanks.jap${tab}TINY TANKS          ${tab}16 MBit${tab}v64
uml.us${tab}$(printf '\303\211\342\202\254')AB                ${tab}0 MBit${tab}v64
WANT
cmp "$tmp/out" "$tmp/want" || { diff "$tmp/out" "$tmp/want" >&2; fail "default mask"; }

"$cli" list --mask='v64_ver*.*;*.TXT' "$tmp/s" > "$tmp/out" || fail "masked list exit $?"
printf 'readme.txt\tILLEGAL NAME\t0 MBit\t-\nv64_ver14\tILLEGAL NAME\t2 MBit\t-\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want" || fail "mask"

"$cli" list --mask='*.none' "$tmp/s" > "$tmp/out" || fail "empty list exit $?"
[ ! -s "$tmp/out" ] || fail "no file listed but rows printed"

status=0
"$cli" list "$tmp/missing" > "$tmp/out" 2> "$tmp/err" || status=$?
[ "$status" = 1 ] || fail "missing directory exit $status"
grep -q "^Cannot read directory $tmp/missing: No such file or directory\.\$" "$tmp/err" || fail "message: $(cat "$tmp/err")"

for args in "" "a b" "--bogus $tmp/s"; do
  status=0
  # shellcheck disable=SC2086
  "$cli" list $args > /dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "usage error '$args' exit $status"
done
echo ok
