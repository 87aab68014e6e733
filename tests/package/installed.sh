#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by check.sh as root inside the throwaway copy of the system (sandbox.sh): installs the
# packages for real and checks what each answer, override and failure leaves behind. Every
# failed check is a line "FAIL: ..."; debconf's developer trace shows which notes and errors
# were put to the administrator. Usage: installed.sh CLI_DEB GUI_DEB (in /work-sandbox)
set -uo pipefail
cd /work-sandbox
cli_deb=$PWD/$1 gui_deb=$PWD/$2
helper=/usr/libexec/skarvello/skarvello-port
program=/usr/bin/skarvello-cli
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export DEBIAN_FRONTEND=noninteractive DEBCONF_DEBUG=developer

# Runs a command that changes the packages, its output in $log.
log=/work-sandbox/last.log
quietly() { "$@" >"$log" 2>&1 || { fail "$* ended with $?: $(tail -n 20 "$log")"; return 1; }; }
answer() { echo "skarvello-cli skarvello-cli/group-port-access boolean $1" | debconf-set-selections; }
reconfigure() { quietly dpkg-reconfigure skarvello-cli; }
shown() { grep -q "<-- INPUT critical skarvello-cli/$1\$" "$log"; }

# "OWNER GROUP MODE CAPABILITIES" of a file; the capabilities as getcap prints them.
rights() { printf '%s %s\n' "$(stat -c '%U %G %a' "$1")" "$(getcap "$1" | sed 's/^[^ ]* //')"; }
expect() { # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# Everything the packages may leave: compared before the first installation and after purges.
traces() {
  getent group skarvello
  dpkg-statoverride --list | grep skarvello
  debconf-show skarvello-cli 2>/dev/null
  # Where packages write; elsewhere (/var/tmp, /work) other programs of this machine may.
  find /etc /usr /var/lib /var/cache /opt -xdev -name '*skarvello*' -print 2>/dev/null
  ls -d /run/skarvello 2>/dev/null
}
before=$(traces)

# A user outside the group: the catalogue, the simulated unit and --dry-run, as the
# autopkgtests check them; the helper is not theirs to run while the question says yes.
autopkgtests() { # WHEN
  local test
  for test in $(sed -n 's/^Tests: *//p' autopkgtests/control | tr ',' ' '); do
    sh "autopkgtests/$test" >"$log" 2>&1 || fail "$1: autopkgtest $test: $(tail -n 5 "$log")"
  done
}
runs() { setpriv --reuid=nobody --regid=nogroup "$@" -- sh -c "[ -x $helper ]"; }

# No, the default answer: nothing is given, no group is made.
quietly dpkg -i "$cli_deb" "$gui_deb"
expect "no: helper" "root root 755 " "$(rights "$helper")"
expect "no: skarvello-cli" "root root 755 " "$(rights "$program")"
expect "no: lock directory" "root root 700" "$(stat -c '%U %G %a' /run/skarvello 2>&1)"
getent group skarvello && fail "no: the group skarvello was made"
autopkgtests no

# Yes: the group, the override and the capability for the helper alone; the lock directory the
# group's, now and at the next boot.
answer true
reconfigure
expect "yes: helper" "root skarvello 754 cap_sys_rawio=p" "$(rights "$helper")"
expect "yes: skarvello-cli" "root root 755 " "$(rights "$program")"
expect "yes: lock directory" "root skarvello 1770" "$(stat -c '%U %G %a' /run/skarvello 2>&1)"
gid=$(getent group skarvello | cut -d: -f3)
[ -n "$gid" ] && [ "$gid" -lt 1000 ] || fail "yes: skarvello is no system group (gid '$gid')"
if command -v systemd-tmpfiles >/dev/null; then
  rm -rf /run/skarvello
  systemd-tmpfiles --create skarvello-cli.conf
  expect "yes: lock directory at boot" "root skarvello 1770" "$(stat -c '%U %G %a' /run/skarvello 2>&1)"
fi
runs --clear-groups && fail "yes: a user outside the group may run the helper"
runs --groups=skarvello || fail "yes: a member may not run the helper"
autopkgtests yes

# An upgrade unpacks the helper without its capability; the postinst gives it back.
quietly dpkg -i "$cli_deb"
expect "upgrade: helper" "root skarvello 754 cap_sys_rawio=p" "$(rights "$helper")"

# The administrator's own override is kept; only one that keeps the helper the group's and no
# one else's gets the capability, any other a note.
while read -r owner group mode capability; do
  dpkg-statoverride --remove "$helper"
  dpkg-statoverride --update --add "$owner" "$group" "$mode" "$helper"
  reconfigure
  expect "override $owner $group $mode: kept" "$owner $group ${mode#0} $helper" "$(dpkg-statoverride --list "$helper")"
  expect "override $owner $group $mode: helper" "$owner $group ${mode#0} $capability" "$(rights "$helper")"
  if [ -n "$capability" ]; then
    shown override-refused && fail "override $owner $group $mode: a note, though it is fit"
  else
    shown override-refused || fail "override $owner $group $mode: no note to the administrator"
  fi
done <<'TABLE'
root users 0750
root skarvello 4754
nobody skarvello 0754
root skarvello 0750 cap_sys_rawio=p
TABLE
dpkg-statoverride --remove "$helper"
chown root:root "$helper"

# A file system that keeps no capabilities: an error to the administrator, the installation
# finishes, and the helper is not made setuid instead.
printf '#!/bin/sh\n[ "$1" = -r ] && exec /usr/sbin/setcap "$@"\necho "Failed to set capabilities on file (Operation not supported)" >&2\nexit 1\n' \
  >/usr/local/sbin/setcap
chmod 0755 /usr/local/sbin/setcap
reconfigure
shown setcap-failed || fail "a failed setcap is not shown as an error"
expect "failed setcap: helper" "root skarvello 754 " "$(rights "$helper")"
expect "failed setcap: lock directory" "root root 700" "$(stat -c '%U %G %a' /run/skarvello 2>&1)"
rm /usr/local/sbin/setcap

# No again: the capability and the override go; the group stays for its members.
answer false
reconfigure
expect "back to no: helper" "root root 755 " "$(rights "$helper")"
expect "back to no: lock directory" "root root 700" "$(stat -c '%U %G %a' /run/skarvello 2>&1)"
[ -e /etc/tmpfiles.d/skarvello-cli.conf ] && fail "back to no: the group's lock directory stays for the next boot"

quietly dpkg --purge skarvello skarvello-cli
expect "purge after yes: what is left" "$before" "$(traces)"

# addgroup fails: an error to the administrator, the installation finishes, nothing is given.
answer true
printf '#!/bin/sh\necho "addgroup: The group could not be created." >&2\nexit 1\n' >/usr/local/sbin/addgroup
chmod 0755 /usr/local/sbin/addgroup
quietly dpkg -i "$cli_deb"
shown addgroup-failed || fail "a failed addgroup is not shown as an error"
expect "failed addgroup: helper" "root root 755 " "$(rights "$helper")"
rm /usr/local/sbin/addgroup
quietly dpkg --purge skarvello-cli
expect "purge after a failed addgroup: what is left" "$before" "$(traces)"

exit $((failures > 0))
