#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion's --port: lpt1, lpt2 and the addresses `skarvello-cli ports` prints, with
# the program run only for that option, without the port capability, given at most a second,
# and its output never expanded.
# Usage: check_completion.sh COMPLETION_FILE
set -uo pipefail
completion=$1
framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || { echo "FAIL: $framework is missing: install the Debian package bash-completion (scripts/install-deps.sh --tests does)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Stand-ins for the program: each notes that it ran, then prints a ports list or hangs.
cat >"$work/skarvello-cli" <<FAKE
#!/bin/sh
echo "\$*" >>"$work/ran"
grep -E '^(NoNewPrivs|CapBnd):' /proc/self/status >"$work/privileges"
printf '0x0278\tlegacy LPT2\tno answer\n0x0378\tlegacy LPT1\tno answer\n0xD010\tPCI 0000:05:00.0\tanswers\n'
printf '\$(touch $work/expanded)\tnot an address\tanswers\n'
FAKE
printf '#!/bin/sh\necho "$*" >>"%s/ran"\nexec sleep 10\n' "$work" >"$work/slow"
chmod +x "$work/skarvello-cli" "$work/slow"

# The offers, sorted, for the last word of a command line as typed: PROGRAM LINE. Its words are
# split as readline splits them, at blanks and around '='.
complete_line() {
  bash -c '
    . "$1"; . "$2"
    COMP_LINE="$3 $4"; COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"${COMP_LINE//=/ = }"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _skarvello_cli "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' \
    sh "$framework" "$completion" "$1" "$2"
}

# the line after the program | the offers | whether the program is run
while IFS='|' read -r line expected runs; do
  rm -f "$work/ran"
  got=$(complete_line "$work/skarvello-cli" "$line")
  [ "$got" = "$expected" ] || fail "'skarvello-cli $line': offered '$got', expected '$expected'"
  if [ "$runs" = yes ] && [ ! -s "$work/ran" ]; then fail "'skarvello-cli $line': the ports were not asked for"; fi
  if [ "$runs" = no ] && [ -e "$work/ran" ]; then fail "'skarvello-cli $line': the program ran"; fi
done <<'CASES'
send --port |0x0278 0x0378 0xD010 lpt1 lpt2|yes
send --port 0xD|0xD010|yes
send --port=l|lpt1 lpt2|yes
send -q --port=0x03|0x0378|yes
send --pace ||no
send --q|--quiet|no
list --mask |'*' '*.jap' '*.pal' '*.us' '*.usa' '*.v64' '*.v64;*.jap;*.pal;*.usa;*.us'|no
c|check|no
fix --|--force --help|no
check --|--help|no
CASES
[ -e "$work/expanded" ] && fail "the ports list was expanded as shell words"
# The program runs without the port capability (CAP_SYS_RAWIO, bit 17): a file capability
# cannot raise it, and for root the bounding set lacks it.
grep -qP '^NoNewPrivs:\t1$' "$work/privileges" || fail "ports runs with new privileges allowed: $(cat "$work/privileges")"
bounding=$(sed -n 's/^CapBnd:\t//p' "$work/privileges")
if [ "$EUID" -eq 0 ] && (((0x${bounding:-0} >> 17) & 1)); then
  fail "ports runs as root with CAP_SYS_RAWIO in its bounding set"
fi
grep -qvx ports "$work/ran" 2>/dev/null && fail "the program was run with more than 'ports': $(cat "$work/ran")"

# A program that hangs costs at most about a second, and lpt1 and lpt2 are still offered.
start=$(date +%s%N)
got=$(complete_line "$work/slow" "send --port ")
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$got" = "lpt1 lpt2" ] || fail "with a program that hangs: offered '$got'"
[ "$elapsed_ms" -lt 3000 ] || fail "with a program that hangs, completion took $elapsed_ms ms"

[ "$failures" -eq 0 ] && echo "completion checked"
exit $((failures > 0))
