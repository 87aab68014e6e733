#!/bin/sh
# SPDX-License-Identifier: MIT
# In a Wayland session without DISPLAY, skarvello given -display runs on that X server.
# Usage: wayland_display.sh SKARVELLO. Skipped (77) without Xvfb.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$dir/number" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/number" ] && break; sleep 0.1; done
number=$(cat "$dir/number")
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
cd "$dir" || exit 1
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-skarvello-test \
    timeout 3 "$1" --simulate -display ":$number"
status=$?
# Still running when the timeout ended it: the windows were up.
[ "$status" -eq 124 ] || { echo "skarvello ended with $status"; exit 1; }
