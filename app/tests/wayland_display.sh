#!/bin/sh
# SPDX-License-Identifier: MIT
# In a Wayland session without DISPLAY, skarvello given -display runs on that X server.
# Usage: wayland_display.sh SKARVELLO
set -u
. "$(dirname "$0")/../../tests/need.sh"
need Xvfb xvfb
dir=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
# Far above the displays that desktops and the screenshot scripts take.
for _ in 1 2 3 4 5; do
    number=$((400 + $(od -An -N2 -tu2 /dev/urandom) % 500))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    kill -0 "$xvfb" 2>/dev/null && [ -S "/tmp/.X11-unix/X$number" ] && break
    xvfb=
done
[ -n "$xvfb" ] || { echo "Xvfb did not start"; exit 1; }
cd "$dir" || exit 1
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-skarvello-test \
    timeout 3 "$1" --simulate -display ":$number"
status=$?
kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb ended during the run"; exit 1; }
# Still running when the timeout ended it: the windows were up.
[ "$status" -eq 124 ] || { echo "skarvello ended with $status"; exit 1; }
