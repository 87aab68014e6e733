# SPDX-License-Identifier: MIT
# Sourced by check.sh: stand-ins for the commands the maintainer scripts change the system with.
# Each logs its arguments to $STUB_LOG and keeps its state in files under $STUB_STATE:
#   override  the stat override of the program, as dpkg-statoverride --list prints it
#   group     the group's entry (name:x:gid:members) while it exists
#   passwd    the user entries getent passwd prints
#   caps      the capability the program holds
# SETCAP_FAILS=1 makes setcap fail as on a file system without extended attributes.
make_stubs() {
  local dir=$1 lib name
  lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/stubs.sh
  mkdir -p "$dir"
  for name in dpkg-statoverride getent groupadd groupdel setcap chown chmod; do
    printf '#!/bin/sh\n. "%s"\nstub_%s "$@"\n' "$lib" "${name//-/_}" >"$dir/$name"
    chmod +x "$dir/$name"
  done
}

log() { printf '%s\n' "$*" >>"$STUB_LOG"; }

stub_dpkg_statoverride() {
  log "dpkg-statoverride $*"
  local state=$STUB_STATE/override
  case "$1" in
    --list) [ -s "$state" ] && cat "$state" ;;
    --update) shift; stub_dpkg_statoverride "$@" ;;
    --add) [ -s "$state" ] && { echo "an override for '$5' already exists" >&2; return 2; }
           # As dpkg-statoverride prints it: the mode in octal without a leading zero.
           printf '%s %s %o %s\n' "$2" "$3" "0$4" "$5" >"$state" ;;
    --remove) [ -s "$state" ] || return 2; : >"$state" ;;
    *) return 2 ;;
  esac
}

stub_getent() {
  case "$1" in
    group) [ -s "$STUB_STATE/group" ] && cat "$STUB_STATE/group" ;;
    passwd) cat "$STUB_STATE/passwd" 2>/dev/null; true ;;
    *) return 2 ;;
  esac
}

stub_groupadd() { log "groupadd $*"; echo "$2:x:999:" >"$STUB_STATE/group"; }
stub_groupdel() { log "groupdel $*"; : >"$STUB_STATE/group"; }

stub_setcap() {
  log "setcap $*"
  [ -z "${SETCAP_FAILS-}" ] || { echo "Failed to set capabilities on file '$2' (Operation not supported)" >&2; return 1; }
  case "$1" in
    -r) [ -s "$STUB_STATE/caps" ] || return 1; : >"$STUB_STATE/caps" ;;
    *) echo "$1" >"$STUB_STATE/caps" ;;
  esac
}

stub_chown() { log "chown $*"; : >"$STUB_STATE/caps"; }
stub_chmod() { log "chmod $*"; }
