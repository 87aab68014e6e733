#!/bin/sh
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
ALPINE_RALLY.V64${tab}ALPINE RALLY 64     ${tab}32 MBit
BACK\\\\SLASH.US${tab}ILLEGAL NAME${tab}0 MBit
CAF$(printf '\357\277\275').US${tab}ILLEGAL NAME${tab}0 MBit
COSMIC_BOUNCE.V64${tab}COSMIC BOUNCE       ${tab}64 MBit
HARBOUR_HOP.USA${tab}ILLEGAL NAME${tab}32 MBit
MEADOW_QUEST.PAL${tab}MEADOW QUEST (E)    ${tab}32 MBit
M$(printf '\303\226\360\237\216\256').US${tab}ILLEGAL NAME${tab}0 MBit
ODD.US${tab}N\\x00L\\\\X\\x1B              ${tab}0 MBit
TAB\\x09HERE.US${tab}ILLEGAL NAME${tab}0 MBit
TINY_TANKS.JAP${tab}TINY TANKS          ${tab}16 MBit
UML.US${tab}$(printf '\303\211\342\202\254')AB                ${tab}0 MBit
WANT
cmp "$tmp/out" "$tmp/want" || { diff "$tmp/out" "$tmp/want" >&2; fail "default mask"; }

"$cli" list --mask='v64_ver*.*;*.TXT' "$tmp/s" > "$tmp/out" || fail "masked list exit $?"
printf 'README.TXT\tILLEGAL NAME\t0 MBit\nV64_VER14\tILLEGAL NAME\t2 MBit\n' > "$tmp/want"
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
