#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the source and binary packages with scripts/package.sh and checks what a distribution
# relies on: lintian's verdict; the dependencies and what each program links; then installs the
# packages for real into a throwaway copy of this system and checks, for both answers to the
# question, the files' owners, modes and capabilities, the lock directory, what a user outside
# the group may run, the administrator's overrides, failing addgroup and setcap, an upgrade and
# a purge. Also: every source file carries the licence line and the translators' template is up
# to date. Usage: check.sh SOURCE_DIR WORK_DIR PROJECT_VERSION (needs root, for the copy).
set -uo pipefail
src=$1 work=$2 project_version=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[ "$(id -u)" -eq 0 ] || { echo "FAIL: the package test installs the packages into a copy of this system: run it as root" >&2; exit 1; }
for tool in lintian:lintian readelf:binutils getcap:libcap2-bin setpriv:util-linux unshare:util-linux debconf-updatepo:po-debconf; do
  command -v "${tool%%:*}" >/dev/null || { echo "FAIL: ${tool%%:*} is missing: install the Debian package ${tool#*:}" >&2; exit 1; }
done

# Every source file carries the licence line; only these cannot hold a comment, state the
# licences themselves, or are not source. The metainfo is CC0-1.0, as AppStream asks of its
# metadata.
licence_of() {
  case "$1" in
    LICENSE | debian/copyright | *.md | *.png | debian/changelog | debian/source/format | debian/po/*.pot) ;;
    debian/*.README.Debian) ;;
    data/*.metainfo.xml.in) echo CC0-1.0 ;;
    *) echo MIT ;;
  esac
}
if [ -e "$src/.git" ] && command -v git >/dev/null; then
  files=$(git -C "$src" ls-files --cached --others --exclude-standard)
else
  files=$(cd "$src" && find . \( -path './build*' -o -path ./out -o -path ./.git \) -prune -o -type f -printf '%P\n')
fi
while IFS= read -r file; do
  [ -f "$src/$file" ] || continue
  licence=$(licence_of "$file")
  [ -n "$licence" ] || continue
  head -n 3 "$src/$file" | grep -q "SPDX-License-Identifier: $licence\b" ||
    fail "$file: no 'SPDX-License-Identifier: $licence' line at its top"
done <<<"$files"

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "${version%-*}" = "$project_version" ] ||
  fail "debian/changelog's version $version is not of the project's version $project_version"

rm -rf "$work"
mkdir -p "$work"

# The translators' template follows the question's text (debconf-updatepo remakes it).
mkdir -p "$work/po-check"
cp -r "$src/debian" "$work/po-check/"
if (cd "$work/po-check" && debconf-updatepo >/dev/null 2>&1); then
  strings_of() { grep -v '^"POT-Creation-Date:' "$1"; }
  diff <(strings_of "$src/debian/po/templates.pot") <(strings_of "$work/po-check/debian/po/templates.pot") >/dev/null ||
    fail "debian/po/templates.pot does not match debian/skarvello-cli.templates: run debconf-updatepo"
else
  fail "debconf-updatepo failed"
fi

# The package build runs the fast tests on a build daemon, which has only what Build-Depends
# names: every tool the tests need but the virtual PC's and this test's own is there.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$src/debian/control" | sed 's/^Build-Depends://' |
  tr ',|' '\n\n' | sed -n 's/^ *\([a-z0-9][a-z0-9.+-]*\).*/\1/p')
while read -r tool; do
  case "$tool" in
    qemu-system-x86 | busybox-static | cpio | git | lintian) continue ;;
    libclang-rt-*-dev) tool=libclang-rt-dev ;;
  esac
  grep -qx -- "$tool" <<<"$build_depends" ||
    fail "debian/control: Build-Depends lacks $tool <!nocheck>, which scripts/install-deps.sh --tests installs for the tests"
done < <(comm -23 <("$src/scripts/install-deps.sh" --list --tests) <("$src/scripts/install-deps.sh" --list --package))

if ! "$src/scripts/package.sh" "$work/out" >"$work/package.log" 2>&1; then
  tail -n 40 "$work/package.log" >&2
  echo "FAIL: scripts/package.sh (log: $work/package.log)" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
cli=$work/out/skarvello-cli_${version}_$arch.deb
gui=$work/out/skarvello_${version}_$arch.deb
for file in "$cli" "$gui" "$work/out/skarvello_$version.dsc" "$work/out/skarvello_${version%-*}.orig.tar.xz"; do
  [ -f "$file" ] || { echo "FAIL: scripts/package.sh made no $(basename "$file")" >&2; exit 1; }
done
tar -tf "$work/out/skarvello_${version%-*}.orig.tar.xz" | grep -q '^[^/]*/debian/' &&
  fail "the upstream tarball holds the Debian directory"

# Every tag counts, down to the pedantic ones, but that no translation of the question exists
# yet, and on Debian 12 that its lintian knows no Policy newer than 4.6.2 (an override would be
# an unused one on 13). lintian warns on its own that it runs as root; that line is not about
# the packages.
known=('^[IP]: skarvello source: no-complete-debconf-translation$')
. /etc/os-release
[ "${ID:-}:${VERSION_ID:-}" = debian:12 ] &&
  known+=('^W: skarvello source: newer-standards-version 4\.7\.2 (current is 4\.6\.2)$')
tags=$(lintian --pedantic --display-info "$work"/out/skarvello_"${version}"_"$arch".changes 2>&1 |
  grep -v -e 'running with root privileges' "${known[@]/#/-e}")
# A compiler may copy a message into place in overlapping pieces, so that the read-only data holds
# "...needs a nam" beside "name of its own": a misspelling that no source file holds is one of those.
misspelt() { # LINTIAN_LINE: true when the word it calls misspelt is in the sources
  local word
  word=$(sed -n 's/^[IWE]: [^ ]*: spelling-error-in-binary \([^ ]*\) .*/\1/p' <<<"$1")
  [ -z "$word" ] && return 0
  grep -rqw --include='*.cpp' --include='*.h' -- "$word" "$src"
}
real=
while IFS= read -r line; do
  [ -n "$line" ] && misspelt "$line" && real+="$line"$'\n'
done <<<"$tags"
tags=${real%$'\n'}
[ -z "$tags" ] || fail "lintian: $tags"

field() { dpkg-deb -f "$1" "$2"; }
# The entry of DEB's Depends that names PACKAGE, or a failure when none does.
dependency_on() { # DEB PACKAGE
  field "$1" Depends | tr ',' '\n' | sed 's/^ *//' | awk -v p="$2" '$1 == p { print; found = 1 } END { exit !found }'
}
grep -Eq '(^|, )skarvello-cli \(= '"${version//./\\.}"'\)(,|$)' <<<"$(field "$gui" Depends)" ||
  fail "skarvello does not depend on skarvello-cli (= $version): $(field "$gui" Depends)"
grep -Eq 'libqt6|libgl1|libx11|libicu' <<<"$(field "$cli" Depends)" &&
  fail "skarvello-cli depends on Qt or a GUI library: $(field "$cli" Depends)"

# What each program links: the C++ runtime shared, never a static copy; the helper neither Qt
# nor ICU; and the package of every library it needs among its dependencies.
helper=usr/libexec/skarvello/skarvello-port
for deb in "$cli" "$gui"; do
  name=$(field "$deb" Package)
  dpkg-deb -x "$deb" "$work/tree-$name"
  for program in "$work/tree-$name"/usr/bin/* "$work/tree-$name/$helper"; do
    [ -f "$program" ] || continue
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qx 'libstdc++.so.6' <<<"$needed" || fail "${program#"$work/tree-$name"/} does not link libstdc++ dynamically"
    for library in $needed; do
      owner=$(dpkg-query -S "*/$library" 2>/dev/null | sed -n '1s/:.*//p')
      [ -n "$owner" ] || continue
      dependency=$(dependency_on "$deb" "$owner") || { fail "$name does not depend on $owner, which holds $library"; continue; }
      # The shlibs file's version asks for the newest release of the library; the symbols file's
      # for the one that brought the newest symbol the program uses.
      info=/var/lib/dpkg/info/$owner:$arch
      [ -f "$info.symbols" ] || info=/var/lib/dpkg/info/$owner
      [ -f "$info.symbols" ] && [ -f "$info.shlibs" ] || continue
      version=$(sed -n 's/.*(>= \(.*\))$/\1/p' <<<"$dependency")
      shlibs_version=$(awk -v p="$owner" '$3 == p && $4 == "(>=" { sub(/\)$/, "", $5); print $5; exit }' "$info.shlibs")
      if [ -n "$version" ] && [ "$version" = "$shlibs_version" ] && ! grep -q " $version\( \|$\)" "$info.symbols"; then
        fail "$name: '$dependency' is the shlibs file's version, not the symbols file's"
      fi
    done
  done
done
case "$arch" in
  amd64 | i386)
    [ -f "$work/tree-skarvello-cli/$helper" ] || fail "skarvello-cli holds no $helper"
    needed=$(readelf -d "$work/tree-skarvello-cli/$helper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -E 'libQt|libicu' <<<"$needed" && fail "the helper links Qt or ICU" ;;
esac
for name in skarvello-cli skarvello; do
  for metainfo in "$work/tree-$name"/usr/share/metainfo/*.xml; do
    [ -f "$metainfo" ] || continue
    for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
      [ -x "$work/tree-$name/usr/bin/$binary" ] || fail "$(basename "$metainfo") in $name names $binary, which $name does not ship"
    done
  done
done

# Neither package carries a setuid or setgid file; the window package no maintainer script
# that could give a capability.
for deb in "$cli" "$gui"; do
  special=$(dpkg-deb -c "$deb" | awk '$1 ~ /[sS]/')
  [ -z "$special" ] || fail "$(basename "$deb") has setuid or setgid files: $special"
done
mkdir -p "$work/gui-control"
dpkg-deb -e "$gui" "$work/gui-control"
grep -lE 'setcap|statoverride|chmod|chown' "$work/gui-control"/* 2>/dev/null |
  while read -r script; do fail "the window package's $(basename "$script") changes a file's rights"; done

# The rest installs the packages into an overlay of this system's root in a mount namespace of
# its own, so nothing reaches the machine itself.
case "$arch" in
  amd64 | i386) ;;
  *) [ "$failures" -eq 0 ] && echo "packages checked in $work/out (no port helper on $arch)"; exit $((failures > 0)) ;;
esac
mkdir -p "$work/sandbox"
cp "$cli" "$gui" "$here/installed.sh" "$work/sandbox/"
cp -r "$src/debian/tests" "$work/sandbox/autopkgtests"
unshare --mount --propagation private -- "$here/sandbox.sh" "$work/sandbox" \
  /work-sandbox/installed.sh "$(basename "$cli")" "$(basename "$gui")" >"$work/installed.log" 2>&1
status=$?
grep '^FAIL: ' "$work/installed.log" >&2
[ "$status" -eq 0 ] || fail "the installed packages (log: $work/installed.log)"

[ "$failures" -eq 0 ] && echo "packages checked in $work/out"
exit $((failures > 0))
