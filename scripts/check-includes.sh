#!/bin/sh
# SPDX-License-Identifier: MIT
# Holds every #include "..." of the sources to the floors drawn at the top of CMakeLists.txt:
# a folder includes its own headers and those of the folders below it, never one above or
# beside it, so no two folders can include each other. Tests, benchmarks and fuzz targets may
# also include testsupport. Prints each include out of place and fails.
# Usage: scripts/check-includes.sh [SOURCE_ROOT]
set -eu
cd "${1:-$(dirname "$0")/..}"

# The folders a folder's sources may include besides their own.
below() {
    case $1 in
    base) echo "" ;;
    device | catalogue | framework) echo "base" ;;
    controls) echo "framework catalogue base" ;;
    forms) echo "controls framework catalogue device base" ;;
    app) echo "forms controls framework catalogue device base" ;;
    cli | tools) echo "catalogue device base" ;;
    port) echo "cli device base" ;;
    testsupport) echo "catalogue device base" ;;
    esac
}
folders="base device catalogue framework controls forms app cli port tools testsupport"

wrong=$(mktemp)
trap 'rm -f "$wrong"' EXIT
for folder in $folders; do
    [ -d "$folder" ] || continue
    find "$folder" -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort | while read -r file; do
        allowed="$folder $(below "$folder")"
        case $file in */tests/* | */bench/* | */fuzz/*) allowed="$allowed testsupport" ;; esac
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r name; do
            # As the compiler finds it: beside the source first, then from the top of the tree.
            if [ -f "$(dirname "$file")/$name" ]; then
                target=$(realpath -m --relative-to=. "$(dirname "$file")/$name")
            elif [ -f "$name" ]; then
                target=$name
            else
                continue # generated (version.h, a .moc file)
            fi
            top=${target%%/*}
            [ "$top" = "$target" ] && continue
            case " $folders " in *" $top "*) ;; *) continue ;; esac
            case " $allowed " in
            *" $top "*) ;;
            *) echo "$file includes $target: $top is not below $folder" >>"$wrong" ;;
            esac
        done
    done
done
if [ -s "$wrong" ]; then
    cat "$wrong" >&2
    exit 1
fi
