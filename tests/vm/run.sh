#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots a virtual PC (qemu's PC with its printer port at 0x378, Debian's kernel) with the
# programs in an initramfs, once plainly and once with the kernel in lockdown, and checks what
# the cases of init.sh printed there.
# Usage: run.sh SKARVELLO_CLI SKARVELLO_PORT PORTPROBE VMLINUZ WORK_DIR
set -euo pipefail
cli=$1 helper=$2 probe=$3 kernel=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "vm: FAIL: $*" >&2
  exit 1
}
command -v qemu-system-x86_64 >/dev/null ||
  fail "qemu-system-x86_64 is not installed, so the virtual PC cannot run (the vm_setup test installs it)"
[ -s "$kernel" ] || fail "no kernel image at $kernel (the vm_setup test downloads it)"

# The image: busybox, the programs, setcap, and every shared library they load, at the paths
# the host's loader found them.
root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc}
chmod 1777 "$root/tmp"
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
for program in "$cli" "$helper" "$probe" "$(command -v setcap || echo /usr/sbin/setcap)"; do
  [ -x "$program" ] || fail "$program is missing"
  # Without debug information: the guest's whole file system lives in half its memory.
  strip --strip-debug -o "$root/bin/$(basename "$program")" "$program"
  for lib in $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done
cp "$here/init.sh" "$root/init"
# player is in the port's group, outsider is not.
printf 'root:x:0:0:root:/:/bin/sh\nplayer:x:1000:1000:player:/tmp:/bin/sh\noutsider:x:1001:1001:outsider:/tmp:/bin/sh\n' \
  >"$root/etc/passwd"
printf 'root:x:0:\nplayer:x:1000:\noutsider:x:1001:\nskarvello:x:999:player\n' >"$root/etc/group"
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) >"$work/initramfs"

# boot SUITE [KERNEL_ARGS...]: the serial console's output, line ends as written.
boot() {
  local suite=$1
  shift
  local start=$SECONDS
  timeout 100 qemu-system-x86_64 -M pc -accel tcg -m 256 -kernel "$kernel" -initrd "$work/initramfs" \
    -append "console=ttyS0 panic=-1 loglevel=1 vmsuite=$suite $*" -nographic -no-reboot \
    -chardev null,id=lp0 -parallel chardev:lp0 -nic none </dev/null >"$work/$suite.raw" 2>&1 || true
  tr -d '\r' <"$work/$suite.raw" >"$work/$suite.log"
  echo "vm: boot '$suite' took $((SECONDS - start)) s"
}
start=$SECONDS
boot main &
boot lockdown lockdown=integrity &
wait
echo "vm: both boots took $((SECONDS - start)) s"

for suite in main lockdown; do
  if grep -q 'Initramfs unpacking failed' "$work/$suite.log"; then
    fail "the image ($(du -sm "$root" | cut -f1) MB unpacked) does not fit the guest's root file system (half of its memory)"
  fi
  if ! grep -qx '@@end' "$work/$suite.log"; then
    tail -n 40 "$work/$suite.log" >&2
    fail "the virtual PC ($suite) did not run its cases to the end; qemu's output is above and in $work/$suite.log"
  fi
done

# Output of case NAME in LOG, and its exit status.
case_output() { awk -v n="$2" '$0 == "@@case " n { on = 1; next } $1 == "@@exit" && $2 == n { on = 0 } on' "$1"; }
case_status() { awk -v n="$2" '$1 == "@@exit" && $2 == n { print $3 }' "$1"; }

failures=0
# check SUITE CASE STATUS [+TEXT|-TEXT|%REGEX]...: the case ended with STATUS, its output holds
# each +TEXT (a fixed string) and a line matching each %REGEX (extended), and no -TEXT.
check() {
  local log=$work/$1.log name=$2 want=$3
  shift 3
  local output status problems=()
  output=$(case_output "$log" "$name")
  status=$(case_status "$log" "$name")
  [ "$status" = "$want" ] || problems+=("exit status ${status:-none}, expected $want")
  for expect in "$@"; do
    case $expect in
    +*) grep -qF -- "${expect:1}" <<<"$output" || problems+=("missing: ${expect:1}") ;;
    -*) ! grep -qF -- "${expect:1}" <<<"$output" || problems+=("unexpected: ${expect:1}") ;;
    %*) grep -qE -- "${expect:1}" <<<"$output" || problems+=("no line matches: ${expect:1}") ;;
    *) fail "check $name: $expect is neither +TEXT, -TEXT nor %REGEX" ;;
    esac
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "vm: ok $name"
  else
    failures=$((failures + 1))
    echo "vm: FAIL $name:" >&2
    printf '  %s\n' "${problems[@]}" >&2
    echo "  its output:" >&2
    sed 's/^/  | /' <<<"$output" >&2
  fi
}

nocaps=(+$'CapInh:\t0000000000000000' +$'CapPrm:\t0000000000000000' +$'CapEff:\t0000000000000000'
  +$'CapAmb:\t0000000000000000')
timeout_text="Error waiting for port response."
unit_silent="The printer port at 0x0378 answers, but the unit does not"
no_port="No printer port answers at 0x03BC;"

check main setcap 0
check main wait 1 "+grant 0x378: granted" "+gave up after 4000002 reads" "+Error waiting for port response"
check main root-0x378 1 "+$timeout_text" "+$unit_silent" "-No printer port answers"
check main root-0x3BC 1 "+$timeout_text" "+$no_port" "-answers, but the unit does not"
check main events 1 +gdaSynchronizing -gdaSynchronized "+$timeout_text" "+$unit_silent"
check main data-after-events 0 "+0x378: 0xAA"
check main ports 0 %$'^0x0378\t.*\tanswers$' %$'^0x0278\t.*\t(no answer|not reachable)' \
  %$'^0x03BC\t.*\t(no answer|not reachable)'
# Root keeps root's own powers; only a capability that came from the file is given up.
check main caps-root 0 "+grant 0x378: granted" %$'^CapEff:\t0*[1-9a-f]'  "-CapEff:"$'\t'"0000000000000000"
check main handed 0 "+reading 0x378" %'^0x378: 0x[0-9A-F]{2}$' "+child: exit 0"
check main caps-player 0 "+grant 0x378: granted" "${nocaps[@]}"
check main send-player-cap 1 "+$timeout_text" "+$unit_silent"
check main ports-player-cap 0 %$'^0x0378\t.*\tanswers$'
check main send-player 1 "+Operation not permitted" "+lacks the capability CAP_SYS_RAWIO" \
  "+sudo setcap cap_sys_rawio+p /bin/skarvello-port" -lockdown
check main send-outsider 1 "+Cannot run the printer port helper /tmp/cap/skarvello-port: Permission denied; only members of the group skarvello may use the printer port" \
  "-$timeout_text"
check main ports-outsider 0 %$'^0x0378\tlegacy LPT1\tnot reachable: Permission denied$'
refused="only root may name another address"
check main player-0xCF8 1 "+No printer port was found at 0x0CF8, and $refused" "+skarvello-cli ports" \
  "+/etc/skarvello/ports" "-$timeout_text"
check main player-0x1F0 1 "+No printer port was found at 0x01F0, and $refused" "-$timeout_text"
check main root-0x1F0 1 "+$timeout_text" "+at 0x01F0" "-$refused"
# Data and control are read; the status register is never granted, so its read faults.
check main registers 139 %'^0x378: 0x[0-9A-F]{2}$' %'^0x37A: 0x[0-9A-F]{2}$' "+reading 0x379" "-0x379: 0x"
check main listed-0xE800 1 "+$timeout_text" "-$refused"
check main user-list-0xE800 1 "+No printer port was found at 0xE800, and $refused"
namespace="refuses to run in a user namespace other than the machine's own"
check main userns-root 1 "+$namespace" "-Cannot reach" "-$timeout_text"
check main userns-player 0 "+$namespace" "+0x0378	legacy LPT1	not reachable: in a user namespace other than the machine's own" "-answer"
check main setuid-copy 1 "+refuses to run as a set-user-ID or set-group-ID program" "-0x0378"

# The second delivery names the first's process, and the port's data register is what the
# first left it, whatever ports did meanwhile.
first=$(case_output "$work/main.log" lock-first-pid)
in_use="The printer port at 0x0378 is in use by another delivery (process $first)."
check main lock-second 1 "+$in_use" "-$timeout_text"
check main lock-second-root 1 "+$in_use" "-$timeout_text"
check main lock-ports 0 %$'^0x0378\tlegacy LPT1\tin use$' %$'^0x0278\t.*\t(no answer|answers)$'
check main lock-data-before 0 %'^0x378: 0x[0-9A-F]{2}$'
check main lock-data-after 0 "+$(case_output "$work/main.log" lock-data-before)"
check main lock-first-running 0
check main lock-first 0 +gdaSynchronizing "+$timeout_text" "+first: exit 1"
check main lock-after-send 1 "+$timeout_text" "-in use"
check main lock-after-ports 0 %$'^0x0378\t.*\tanswers$'
check main lock-outsider 1 "+/run/skarvello/0xE000.lock: Permission denied" "+can't open '/run/skarvello/0x0378.lock': Permission denied"
check main lock-files 0 "-0xE000.lock"

check lockdown lockdown-state 0 "+[integrity]"
check lockdown send-lockdown 1 "+Operation not permitted" "+the kernel refuses port access (lockdown, integrity mode)" \
  -CAP_SYS_RAWIO -setcap "-$timeout_text"
check lockdown send-lockdown-unmounted 1 "+Operation not permitted" "+the kernel refuses port access (lockdown)" \
  -CAP_SYS_RAWIO -setcap "-$timeout_text"
# Made as the package makes it: the port's group exists here.
check lockdown lock-dir-made 0 %'^drwxrwx--T .* root +skarvell'

wait_line=$(case_output "$work/main.log" wait | grep 'reads in' || true)
echo "vm: one synchronisation wait on the emulated port: ${wait_line:-not measured}"
[ "$failures" -eq 0 ] || fail "$failures case(s) failed; the guests' whole output is in $work/main.log and $work/lockdown.log"
