#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by check.sh in a mount namespace of its own: makes a writable overlay of this system's
# root (its changes held in memory), with DIR seen in it as /work-sandbox, and runs COMMAND
# there as root, so that installing packages and making groups there leaves the machine as it
# was. Usage: sandbox.sh DIR COMMAND [ARG]...
set -euo pipefail
dir=$(cd "$1" && pwd)
shift
layers=$(mktemp -d)
mount -t tmpfs -o mode=0755 skarvello-sandbox "$layers"
mkdir "$layers/lower" "$layers/upper" "$layers/work" "$layers/root"
# Without --rbind: the root file system alone, none of what is mounted on it.
mount --bind / "$layers/lower"
mount -t overlay skarvello-sandbox -o "lowerdir=$layers/lower,upperdir=$layers/upper,workdir=$layers/work" "$layers/root"
root=$layers/root
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs -o mode=0755 tmpfs "$root/run"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mkdir -p "$root/work-sandbox"
mount --bind "$dir" "$root/work-sandbox"
exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 "$@"
