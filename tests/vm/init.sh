#!/bin/sh
# SPDX-License-Identifier: MIT
# /init of the virtual PC. Runs the cases of the suite named on the kernel command line
# (vmsuite=...), each one's output and exit status between markers for run.sh to check,
# then powers off. Nothing is checked here.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
# As a booted system has it: the lockdown state is read from there.
mount -t securityfs securityfs /sys/kernel/security
mount -t devtmpfs devtmpfs /dev
# The root file system is nearly full with the libraries; the cases write here.
mount -t tmpfs tmpfs /tmp

# run NAME COMMAND...
run() {
    Name=$1
    shift
    "$@" >/tmp/case.out 2>&1
    Status=$?
    echo "@@case $Name"
    cat /tmp/case.out
    echo "@@exit $Name $Status"
}

# as_player COMMAND...: runs COMMAND as an ordinary user (no quoting: plain words only).
as_player() {
    su player -c "$*"
}

head -c 100000 /dev/zero >/tmp/game.z64
chmod 644 /tmp/game.z64
cd /tmp

echo "@@suite $vmsuite"
case "$vmsuite" in
main)
    # As the package leaves them: the lock directory made at boot, the helper root:skarvello
    # 0754 with its capability permitted only. A file capability set at image build time would
    # not survive cpio, so it is set here.
    mkdir -p /run/skarvello && chown root:skarvello /run/skarvello && chmod 1770 /run/skarvello
    run setcap sh -c 'mkdir -p /tmp/cap && cp /bin/skarvello-cli /bin/skarvello-port /bin/portprobe /tmp/cap/ &&
        chown root:skarvello /tmp/cap/skarvello-port && chmod 0754 /tmp/cap/skarvello-port &&
        setcap cap_sys_rawio+p /tmp/cap/skarvello-port cap_sys_rawio+p /tmp/cap/portprobe'
    run wait portprobe wait 0x378 /tmp/game.z64
    run root-0x378 skarvello-cli send /tmp/game.z64
    run root-0x3BC skarvello-cli send --port=0x3BC /tmp/game.z64
    run events skarvello-cli send --events /tmp/game.z64
    run data-after-events portprobe peek 0x378
    run ports skarvello-cli ports
    run caps-root portprobe caps 0x378
    run handed portprobe handed 0x378
    run caps-player as_player /tmp/cap/portprobe caps 0x378
    run send-player-cap as_player /tmp/cap/skarvello-cli send /tmp/game.z64
    run ports-player-cap as_player /tmp/cap/skarvello-cli ports
    run send-player as_player skarvello-cli send /tmp/game.z64
    run send-outsider su outsider -c "/tmp/cap/skarvello-cli send /tmp/game.z64"
    run ports-outsider su outsider -c "/tmp/cap/skarvello-cli ports"
    # Only printer ports for a user, any valid base for root.
    run player-0xCF8 as_player /tmp/cap/skarvello-cli send --port=0xCF8 /tmp/game.z64
    run player-0x1F0 as_player /tmp/cap/skarvello-cli send --port=0x1F0 /tmp/game.z64
    run root-0x1F0 skarvello-cli send --port=0x1F0 /tmp/game.z64
    run registers as_player /tmp/cap/portprobe registers 0x378
    # The administrator's list admits a base; a list a user could write does not.
    mkdir -p /etc/skarvello
    printf '# a card\n0xE800\n' >/etc/skarvello/ports
    chmod 644 /etc/skarvello/ports
    run listed-0xE800 as_player /tmp/cap/skarvello-cli send --port=0xE800 /tmp/game.z64
    chown player /etc/skarvello/ports
    run user-list-0xE800 as_player /tmp/cap/skarvello-cli send --port=0xE800 /tmp/game.z64
    # Who is refused before anything: another user namespace, root's mapped uid included, and a
    # set-user-ID copy.
    run userns-root unshare -U -r /tmp/cap/skarvello-port send --port=0x0378 -- /tmp/game.z64
    run userns-player as_player unshare -U -r /tmp/cap/skarvello-port ports
    mkdir -p /tmp/suid && cp /tmp/cap/skarvello-port /tmp/suid/ && chmod 4755 /tmp/suid/skarvello-port
    run setuid-copy as_player /tmp/suid/skarvello-port ports
    # One delivery per port. The first waits for the unit that never answers, and is stopped
    # there so that its wait outlasts what follows; its helper's process id is the shell's,
    # which execs it.
    portprobe peek 0x378 >/dev/null
    su player -c 'echo $$ >/tmp/first.pid; exec /tmp/cap/skarvello-cli send --events /tmp/game.z64' \
        >/tmp/first.out 2>&1 &
    First=$!
    Tries=0
    while ! grep -q gdaSynchronizing /tmp/first.out 2>/dev/null && [ $Tries -lt 100 ]; do
        sleep 0.01
        Tries=$((Tries + 1))
    done
    kill -STOP "$(cat /tmp/first.pid)"
    run lock-first-pid cat /tmp/first.pid
    run lock-data-before portprobe peek 0x378
    run lock-second timeout 1 su player -c "/tmp/cap/skarvello-cli send /tmp/game.z64"
    run lock-second-root timeout 1 skarvello-cli send /tmp/game.z64
    run lock-ports as_player /tmp/cap/skarvello-cli ports
    run lock-data-after portprobe peek 0x378
    run lock-first-running sh -c "grep -q '^State:.*stopped' /proc/$(cat /tmp/first.pid)/status"
    kill -CONT "$(cat /tmp/first.pid)"
    wait $First
    echo "first: exit $?" >>/tmp/first.out
    run lock-first cat /tmp/first.out
    run lock-after-send as_player /tmp/cap/skarvello-cli send /tmp/game.z64
    run lock-after-ports as_player /tmp/cap/skarvello-cli ports
    # Outside the group nobody reaches the lock directory: no file made, none opened or locked.
    run lock-outsider su outsider -c "touch /run/skarvello/0xE000.lock; cat /run/skarvello/0x0378.lock;
        ls /run/skarvello"
    run lock-files ls -ln /run/skarvello
    ;;
lockdown)
    # As a booted system has it, without the port's lock directory: root's run makes it.
    mkdir -p /run
    run lockdown-state cat /sys/kernel/security/lockdown
    run send-lockdown skarvello-cli send /tmp/game.z64
    # Without securityfs the mode cannot be read; root holding CAP_SYS_RAWIO is told all the same.
    umount /sys/kernel/security
    run send-lockdown-unmounted skarvello-cli send /tmp/game.z64
    run lock-dir-made ls -ld /run/skarvello
    ;;
esac
echo "@@end"
poweroff -f
