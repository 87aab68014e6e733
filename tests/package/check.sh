#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages with scripts/package.sh and checks what a distribution relies on:
# lintian finds no error or warning; the command-line package needs no Qt or GUI library and
# depends on the libcrypto it hashes with; its maintainer scripts ask the question and give the capability only on yes, keep it
# across an upgrade, take it back on no and clean up on purge; the window package depends on the
# command-line package of its own version and sets no capability; every source file carries the
# licence line; the translators' template of the question is up to date.
# Usage: check.sh SOURCE_DIR WORK_DIR VERSION
set -uo pipefail
src=$1 work=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Every source file carries the licence line; only these cannot hold a comment, state the
# licences themselves, or are not source. The metainfo is CC0-1.0, as AppStream asks of its
# metadata.
licence_of() {
  case "$1" in
    LICENSE | debian/copyright | *.md | *.png | debian/changelog | debian/source/format | debian/po/*.pot) ;;
    data/*.metainfo.xml.in) echo CC0-1.0 ;;
    *) echo MIT ;;
  esac
}
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
  files=$(git -C "$src" ls-files --cached --others --exclude-standard)
else
  files=$(cd "$src" && find . -path './build*' -prune -o -type f -print | sed 's:^\./::')
fi
while IFS= read -r file; do
  [ -f "$src/$file" ] || continue
  licence=$(licence_of "$file")
  [ -n "$licence" ] || continue
  head -n 3 "$src/$file" | grep -q "SPDX-License-Identifier: $licence\b" ||
    fail "$file: no 'SPDX-License-Identifier: $licence' line at its top"
done <<<"$files"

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
if ! "$src/scripts/package.sh" "$work/out" >"$work/package.log" 2>&1; then
  tail -n 40 "$work/package.log" >&2
  echo "FAIL: scripts/package.sh (log: $work/package.log)" >&2
  exit 1
fi
cli=$work/out/skarvello-cli_${version}_$(dpkg --print-architecture).deb
gui=$work/out/skarvello_${version}_$(dpkg --print-architecture).deb
for deb in "$cli" "$gui"; do
  [ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") (is debian/changelog at version $version?)" >&2; exit 1; }
done

# lintian warns on its own that it runs as root; that line is not about the packages. A binary
# without BIND_NOW or the checked string functions is only an information tag, so those are
# looked for as well.
if ! tags=$(lintian --display-info --fail-on error,warning "$work"/out/*.changes 2>&1); then
  fail "lintian: $(grep -v 'running with root privileges' <<<"$tags")"
fi
grep -E '^[EWI]: .*: hardening-' <<<"$tags" && fail "lintian: a binary is not hardened"

field() { dpkg-deb -f "$1" "$2"; }
cli_depends=$(field "$cli" Depends)
grep -Eq 'libqt6|libgl1|libx11' <<<"$cli_depends" &&
  fail "skarvello-cli depends on Qt or a GUI library: $cli_depends"
# The simulated unit's digests need libcrypto: the dependency names the package that holds it
# here, with a version.
soname=libcrypto.so.$(sed -n 's/^# *define OPENSSL_SHLIB_VERSION *//p' /usr/include/openssl/opensslv.h)
crypto_package=$(dpkg-query -S "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/$soname" | sed 's/:.*//')
grep -Eq "(^|, )${crypto_package} \(>= [0-9][^)]*\)(,|$)" <<<"$cli_depends" ||
  fail "skarvello-cli does not depend on ${crypto_package:-the package of $soname} (>= VERSION): $cli_depends"
grep -Eq '(^|, )skarvello-cli \(= '"${version//./\\.}"'\)(,|$)' <<<"$(field "$gui" Depends)" ||
  fail "skarvello does not depend on skarvello-cli (= $version): $(field "$gui" Depends)"

# Neither package carries a setuid or setgid file; the window package no maintainer script
# that could give a capability.
for deb in "$cli" "$gui"; do
  special=$(dpkg-deb -c "$deb" | awk '$1 ~ /[sS]/')
  [ -z "$special" ] || fail "$(basename "$deb") has setuid or setgid files: $special"
done
mkdir -p "$work/gui-control" "$work/cli-control"
dpkg-deb -e "$gui" "$work/gui-control"
dpkg-deb -e "$cli" "$work/cli-control"
grep -lE 'setcap|statoverride|chmod|chown' "$work/gui-control"/* 2>/dev/null |
  while read -r script; do fail "the window package's $(basename "$script") changes a file's rights"; done

ctl=$work/cli-control
grep -qx 'Description: Should members of the group skarvello be able to use the printer port?' "$ctl/templates" ||
  fail "templates: the question is not asked"
grep -A3 '^Template: skarvello-cli/group-port-access' "$ctl/templates" | grep -qx 'Type: boolean' ||
  fail "templates: the question is not a yes-or-no one"
grep -A3 '^Template: skarvello-cli/group-port-access' "$ctl/templates" | grep -qx 'Default: false' ||
  fail "templates: the answer is not no by default"
grep -q 'db_input high skarvello-cli/group-port-access' "$ctl/config" ||
  fail "config: the question is not asked at priority high"

# The maintainer scripts run for real against stand-ins of the commands that change the system,
# with a debconf database of their own.
. "$here/stubs.sh"
make_stubs "$work/stubs"
# A command named by its path would pass the stand-ins by and change this machine.
if grep -nE '/(usr/)?s?bin/(dpkg-statoverride|getent|groupadd|groupdel|setcap|chown|chmod)\b' \
     "$ctl/postinst" "$ctl/postrm" "$ctl/config"; then
  echo "FAIL: a maintainer script names a command by its path; not running them" >&2
  exit 1
fi
scripts=$work/scripts
mkdir -p "$scripts"
for part in config postinst postrm templates; do cp "$ctl/$part" "$scripts/skarvello-cli.$part"; done
program=/usr/bin/skarvello-cli
ours="root skarvello 754 $program"

# One run of a maintainer script: SCRIPT ARGS...; the answer is set first when ANSWER is.
run() {
  local script=$1
  shift
  : >"$STUB_LOG"
  if [ -n "${ANSWER-}" ]; then
    echo "skarvello-cli skarvello-cli/group-port-access boolean $ANSWER" |
      DEBCONF_SYSTEMRC=$work/debconf.conf debconf-set-selections
  fi
  PATH=$work/stubs:$PATH DEBCONF_SYSTEMRC=$work/debconf.conf DEBIAN_FRONTEND=noninteractive \
    "$scripts/skarvello-cli.$script" "$@" >"$work/run.out" 2>&1
}
fresh() {
  export STUB_STATE=$work/state STUB_LOG=$work/stub.log
  rm -rf "$STUB_STATE" "$work/debconf"
  mkdir -p "$STUB_STATE" "$work/debconf"
  printf 'root:x:0:0::/root:/bin/sh\nuser:x:1000:1000::/home/user:/bin/sh\n' >"$STUB_STATE/passwd"
  cat >"$work/debconf.conf" <<CONF
Config: configdb
Templates: templatedb

Name: configdb
Driver: File
Filename: $work/debconf/config.dat

Name: templatedb
Driver: File
Mode: 644
Filename: $work/debconf/templates.dat
CONF
}
state() { cat "$STUB_STATE/$1" 2>/dev/null; }
expect() { # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3' (log: $(tr '\n' ';' <"$STUB_LOG") output: $(tr '\n' ';' <"$work/run.out"))"
}

# A first installation answered by default: the group, and nothing else.
fresh
unset ANSWER
run postinst configure '' || fail "postinst configure failed: $(cat "$work/run.out")"
expect "default answer: group" "skarvello:x:999:" "$(state group)"
expect "default answer: override" "" "$(state override)"
expect "default answer: capability" "" "$(state caps)"

# Yes: the override, then the capability (a change of owner clears it, so it comes last).
ANSWER=true run postinst configure '' || fail "postinst after yes failed: $(cat "$work/run.out")"
expect "yes: override" "$ours" "$(state override)"
expect "yes: capability" "cap_sys_rawio+ep" "$(state caps)"
expect "yes: the capability is set last" "setcap cap_sys_rawio+ep $program" "$(grep -v -- '--list' "$STUB_LOG" | tail -n 1)"
grep -q groupadd "$STUB_LOG" && fail "yes: the group was made a second time"

# An upgrade unpacks the file without its capability; the override stays with dpkg.
: >"$STUB_STATE/caps"
unset ANSWER
run postinst configure "$version" || fail "postinst on upgrade failed: $(cat "$work/run.out")"
expect "upgrade: override" "$ours" "$(state override)"
expect "upgrade: capability" "cap_sys_rawio+ep" "$(state caps)"

# No, as dpkg-reconfigure gives it: no capability, the override gone, the mode back to 0755.
ANSWER=false run postinst configure "$version" || fail "postinst after no failed: $(cat "$work/run.out")"
expect "no: override" "" "$(state override)"
expect "no: capability" "" "$(state caps)"
grep -qx "chmod 0755 $program" "$STUB_LOG" || fail "no: the program's mode is not set back to 0755"

# An override of the administrator's own is theirs: neither taken nor replaced.
echo "root adm 750 $program" >"$STUB_STATE/override"
ANSWER=true run postinst configure "$version"
expect "yes over the administrator's override" "root adm 750 $program" "$(state override)"
ANSWER=false run postinst configure "$version"
expect "no over the administrator's override" "root adm 750 $program" "$(state override)"
# One that lets every user run the program would give them all the capability: it gets none.
echo "root root 755 $program" >"$STUB_STATE/override"
echo cap_sys_rawio+ep >"$STUB_STATE/caps"
ANSWER=true run postinst configure "$version"
expect "yes over an override every user may run" "" "$(state caps)"
grep -q 'lets every user run it' "$work/run.out" || fail "an override every user may run is not reported"
: >"$STUB_STATE/override"

# A file system without extended attributes: said, and no setuid instead.
SETCAP_FAILS=1 ANSWER=true run postinst configure "$version" ||
  fail "postinst fails when setcap does: $(cat "$work/run.out")"
grep -q 'setcap failed' "$work/run.out" || fail "a failed setcap is not reported: $(cat "$work/run.out")"
grep -E '^chmod .*([ugo+]s|[4-7][0-7]{3})' "$STUB_LOG" && fail "a failed setcap is followed by a setuid or setgid mode"

# Purge: the override and the debconf answer go; the group only while nobody is in it.
for members in "" user primary; do
  fresh
  ANSWER=true run postinst configure ''
  case "$members" in
    user) echo "skarvello:x:999:user" >"$STUB_STATE/group" ;;
    primary) echo "other:x:1001:999::/home/other:/bin/sh" >>"$STUB_STATE/passwd" ;;
  esac
  unset ANSWER
  run postrm purge || fail "postrm purge failed: $(cat "$work/run.out")"
  expect "purge ($members): override" "" "$(state override)"
  if [ -z "$members" ]; then
    expect "purge, empty group: group" "" "$(state group)"
  else
    grep -q '^skarvello:' "$STUB_STATE/group" || fail "purge removed the group that $members still uses"
  fi
  DEBCONF_SYSTEMRC=$work/debconf.conf debconf-show skarvello-cli 2>/dev/null | grep -q group-port-access &&
    fail "purge ($members): the debconf answer stays"
done

[ "$failures" -eq 0 ] && echo "packages checked in $work/out"
exit $((failures > 0))
