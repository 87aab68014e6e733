#!/bin/sh
# SPDX-License-Identifier: MIT
# Every way of asking for a display that does not answer ends with one line and status 1,
# before Qt could abort.
# Usage: no_display.sh SKARVELLO
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
# name|variables|arguments|a part of the line
while IFS='|' read -r name vars args want; do
    [ -n "$name" ] || continue
    # An empty runtime directory: no compositor of the machine's own answers by chance.
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR="$dir" $vars "$1" --simulate $args >"$dir/out" 2>"$dir/err"
    status=$?
    lines=$(wc -l <"$dir/err")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^skarvello: .*$want" "$dir/err" ||
        [ -s "$dir/out" ]; then
        echo "$name: status $status, $lines lines:"
        cat "$dir/err"
        failed=1
    fi
done <<'CASES'
nothing set|||neither DISPLAY nor WAYLAND_DISPLAY is set
a dead DISPLAY|DISPLAY=:65001||display ":65001"
Wayland without X|WAYLAND_DISPLAY=wayland-skarvello-test||Wayland session has no X server
-platform wayland, no compositor|WAYLAND_DISPLAY=wayland-skarvello-test|-platform wayland|no Wayland compositor answers at "wayland-skarvello-test"
-platform wayland, a dead DISPLAY|DISPLAY=:65001|-platform wayland|no Wayland compositor answers at "wayland-0"
QT_QPA_PLATFORM wayland|QT_QPA_PLATFORM=wayland||no Wayland compositor answers
QT_QPA_PLATFORM wayland, a dead DISPLAY|QT_QPA_PLATFORM=wayland DISPLAY=:65001||no Wayland compositor answers
-platform wayland over QT_QPA_PLATFORM offscreen|QT_QPA_PLATFORM=offscreen|-platform wayland|no Wayland compositor answers
-platform xcb in a Wayland session|WAYLAND_DISPLAY=wayland-skarvello-test|-platform xcb|DISPLAY is not set
QT_QPA_PLATFORM xcb, a dead DISPLAY|QT_QPA_PLATFORM=xcb DISPLAY=:65001||display ":65001"
wayland;xcb, neither answers|QT_QPA_PLATFORM=wayland;xcb DISPLAY=:65001||and no X server at ":65001"
CASES
exit "$failed"
