#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR and checks what a distribution relies on: both
# programs, a manual page for each that knows every option the program's --help names, bash
# completion that offers them, the desktop entry with its icon at every hicolor size, and the
# AppStream metainfo, all of one version.
# Usage: check_install.sh BUILD_DIR INSTALL_PREFIX [CMAKE]
set -uo pipefail
. "$(dirname "$0")/../tests/need.sh"
need groff groff-base
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
build=$1 prefix=$2 cmake=${3:-cmake}
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$dest "$cmake" --install "$build" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
root=$dest$prefix
share=$root/share

for program in skarvello skarvello-cli; do
  [ -x "$root/bin/$program" ] || fail "$program is not installed as a program in bin/"
done
version=$("$root/bin/skarvello-cli" --version | awk '{ print $NF }')
[ -n "$version" ] || fail "skarvello-cli --version printed no version"

# The options a program's --help names, one a line ("--opt" stands for any option there).
options_of() {
  "$@" --help 2>&1 | grep -oE -- '(^|[[:space:],])(--[a-z][a-z-]*|-[a-z])\b' | tr -d ' ,' | grep -vx -- --opt | sort -u
}

for program in skarvello skarvello-cli; do
  page=$share/man/man1/$program.1.gz
  [ -f "$page" ] || page=$share/man/man1/$program.1
  if [ ! -f "$page" ]; then fail "no manual page for $program"; continue; fi
  text=$(zcat -f "$page")
  head=$(printf '%s\n' "$text" | grep -m1 '^\.TH')
  case "$head" in
    ".TH ${program^^} 1 "*"\"Skarvello $version\""*) ;;
    *) fail "$program.1: title line '$head' does not name the page and version $version" ;;
  esac
  warnings=$(printf '%s\n' "$text" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$program.1: groff warns: $warnings"
  # Roff spells a hyphen '\-'; fonts switch with '\f.'.
  plain=$(printf '%s\n' "$text" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
  for option in $(options_of "$root/bin/$program"); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$plain" || fail "$program.1 does not document $option"
  done
done

completion=$share/bash-completion/completions/skarvello-cli
if [ -f "$completion" ]; then
  bash -n "$completion" || fail "bash completion: syntax error"
  grep -qE 'complete .*skarvello-cli$' "$completion" || fail "bash completion is not bound to skarvello-cli"
  for option in $(options_of "$root/bin/skarvello-cli"); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$completion" || fail "bash completion does not offer $option"
  done
else
  fail "no bash completion for skarvello-cli"
fi

desktop=$share/applications/skarvello.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/bin/$exec_name" ] || fail "desktop entry starts '$exec_name', which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then fail "no ${size}x${size} icon"; continue; fi
    # A PNG's width and height are the big-endian words at offsets 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
      awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    [ "$width x $height" = "$size x $size" ] || fail "${size}x${size} icon is $width x $height"
  done
else
  fail "no desktop entry"
fi

metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null)
if [ "$(printf '%s\n' "$metainfo" | grep -c .)" -ne 1 ]; then
  fail "expected one metainfo file, found: ${metainfo:-none}"
else
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli refuses $(basename "$metainfo")"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo's release is not version $version"
  for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
    [ -x "$root/bin/$binary" ] || fail "metainfo provides '$binary', which is not installed"
  done
fi

[ "$failures" -eq 0 ] && echo "installed tree checked under $root"
exit $((failures > 0))
