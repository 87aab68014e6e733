# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by scripts that show real windows: a virtual X display with a window manager, since
# focus, stacking and the window manager's close differ without one.
# start_display FIRST: Xvfb on display FIRST + 0..99 and openbox on it; exports DISPLAY and adds
# both processes to the caller's pids array, which the caller's EXIT trap ends.
start_display() {
    local display=:$(($1 + RANDOM % 100))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
}
