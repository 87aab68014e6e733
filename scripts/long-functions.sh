#!/bin/sh
# SPDX-License-Identifier: MIT
# Lists the functions of the program code (tests, benchmarks, fuzz targets and testsupport aside)
# longer than LIMIT lines, counted from the line of the name to the closing brace, longest first;
# fails when there is one. Needs universal-ctags (Debian package universal-ctags).
# Usage: scripts/long-functions.sh [LIMIT [SOURCE_ROOT]]
set -eu
limit=${1:-60}
cd "${2:-$(dirname "$0")/..}"
command -v ctags >/dev/null || { echo "long-functions.sh: no ctags: install the Debian package universal-ctags" >&2; exit 1; }
ctags --version | grep -q "Universal Ctags" || { echo "long-functions.sh: this ctags is not universal-ctags: install the Debian package universal-ctags" >&2; exit 1; }

long=$(find app base catalogue cli controls device forms framework port tools -type f \
            \( -name '*.cpp' -o -name '*.h' \) \
            -not -path '*/tests/*' -not -path '*/bench/*' -not -path '*/fuzz/*' 2>/dev/null | sort |
       ctags -L - --languages=C++ --kinds-C++=f --fields=+ne -o - |
       awk -F '\t' -v limit="$limit" '{
           line = ""; end = ""; scope = ""
           for (i = 4; i <= NF; i++) {
               if ($i ~ /^line:/) line = substr($i, 6)
               else if ($i ~ /^end:/) end = substr($i, 5)
               else if ($i ~ /^(class|struct|namespace):/) scope = substr($i, index($i, ":") + 1) "::"
           }
           # A name in an unnamed namespace is shown as written.
           gsub(/__anon[0-9a-f]+(::)?/, "", scope)
           if (line != "" && end != "" && end - line + 1 > limit)
               printf "%d\t%s:%s\t%s%s\n", end - line + 1, $2, line, scope, $1
       }' | sort -rn)
[ -z "$long" ] && exit 0
printf '%s\n' "$long"
exit 1
