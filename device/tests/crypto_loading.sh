#!/bin/sh
# SPDX-License-Identifier: MIT
# Which runs of skarvello-cli open libcrypto, found with a stand-in of the same soname first in
# LD_LIBRARY_PATH: none but a simulated delivery, which then fails with the loader's reason and
# reports nothing received. Run by root, also a copy with the file capability, as nobody: the
# loader ignores LD_LIBRARY_PATH for it and takes the system's library, which ignores the
# user's OPENSSL_CONF and OPENSSL_MODULES (skipped, status 77, where the capability cannot be
# given).
# Usage: crypto_loading.sh SKARVELLO_CLI STAND_IN_LIBRARY
set -u
cli=$1 standin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Everything a user without privilege can reach; as root, the runs are made as nobody, who
# gets no port even on a machine that grants them.
cp "$cli" "$work/skarvello-cli"
cp "$standin" "$work/"
mkdir "$work/images"
printf abc >"$work/images/abc.v64"
chmod -R a+rX "$work"
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi
}
# PROGRAM ARGS...: status in $status, outputs in $work/out and $work/err, stand-in loads in $loads.
run() {
  (cd "$work" && as_user env LD_LIBRARY_PATH="$work" ASAN_OPTIONS=detect_leaks=0 "$@" >out 2>err)
  status=$?
  loads=$(grep -c '^stand-in libcrypto loaded$' "$work/err")
}

for args in "list images" "ports" "send --dry-run images/abc.v64" "send images/abc.v64" \
            "send --simulate --absent images/abc.v64"; do
  # shellcheck disable=SC2086 # the words of a case
  run ./skarvello-cli $args
  [ "$loads" = 0 ] || fail "skarvello-cli $args opened libcrypto: $(cat "$work/err")"
done

run ./skarvello-cli send --simulate images/abc.v64
[ "$loads" = 1 ] || fail "a simulated delivery opened libcrypto $loads times"
[ "$status" = 1 ] || fail "a simulated delivery without the digest functions ended with $status"
grep -qx "Cannot load OpenSSL's SHA-256: .*libcrypto\.so\.[0-9]*: undefined symbol: EVP_sha256\." "$work/err" ||
  fail "no line saying why: $(cat "$work/err")"
[ -s "$work/out" ] && fail "something reported as received: $(cat "$work/out")"

# A configuration of the user's own that activates a provider from the user's directory: the
# library reads it at its first digest, from OPENSSL_CONF, and finds the module through
# OPENSSL_MODULES. Without the capability it is honoured (which shows the case is sound)...
cat >"$work/openssl.cnf" <<EOF
openssl_conf = init
[init]
providers = providers
[providers]
user = user_provider
[user_provider]
module = $(basename "$standin")
activate = 1
EOF
chmod a+r "$work/openssl.cnf"
user_openssl="env -u LD_LIBRARY_PATH OPENSSL_CONF=$work/openssl.cnf OPENSSL_MODULES=$work"
# shellcheck disable=SC2086 # the words of the environment
run $user_openssl ./skarvello-cli send --simulate images/abc.v64
[ "$loads" = 1 ] || fail "the user's OpenSSL configuration was not honoured without the capability: $(cat "$work/err")"

[ "$failures" = 0 ] || exit 1
if [ "$(id -u)" != 0 ]; then
  echo "skipped: the copy with the file capability needs root"
  exit 77
fi
case ",$(findmnt -no OPTIONS --target "$work")," in
*,nosuid,*) echo "skipped: $work is on a nosuid filesystem, where a file capability is void"; exit 77 ;;
esac
cp "$work/skarvello-cli" "$work/privileged"
if ! setcap cap_sys_rawio+ep "$work/privileged"; then
  echo "skipped: setcap failed"
  exit 77
fi
run ./privileged send --simulate images/abc.v64
[ "$loads" = 0 ] || fail "the copy with the file capability loaded the stand-in from LD_LIBRARY_PATH"
[ "$status" = 0 ] || fail "the copy with the file capability ended with $status: $(cat "$work/err")"
grep -qx 'received 1 "ABC     V64" 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad' "$work/out" ||
  fail "the copy with the file capability received: $(cat "$work/out")"
# ...and with it, the library takes the system's configuration alone.
# shellcheck disable=SC2086
run $user_openssl ./privileged send --simulate images/abc.v64
[ "$loads" = 0 ] || fail "the copy with the file capability loaded a provider named by the user's OpenSSL configuration"
[ "$status" = 0 ] || fail "the copy with the file capability, given the user's OpenSSL configuration, ended with $status: $(cat "$work/err")"
[ "$failures" = 0 ]
