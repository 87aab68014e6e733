#!/bin/sh
# SPDX-License-Identifier: MIT
# On a Wayland compositor, natively and through its XWayland, the command menu opens over "DD":
# 5 pixels in from the main window's left edge, its bottom 20 above the main window's. The
# compositor decides where a window lands, so the places are read from its output: weston
# drawing into an Xvfb screen.
# Usage: wayland_menu.sh SKARVELLO
set -u
. "$(dirname "$0")/../../tests/need.sh"
need Xvfb xvfb
need weston weston
need Xwayland xwayland
need xdotool xdotool
need convert imagemagick
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "FAIL: Qt's Wayland plug-in is not installed: install the Debian package qt6-wayland" >&2; exit 1; }
dir=$(mktemp -d)
xvfb= weston= program=
# What outlives its SIGTERM is killed, so the end never waits on it.
trap 'for p in $program $weston $xvfb; do kill "$p" 2>/dev/null; done; sleep 0.3
      for p in $program $weston $xvfb; do kill -KILL "$p" 2>/dev/null; done
      wait $program $weston $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
for _ in 1 2 3 4 5; do
    number=$((400 + $(od -An -N2 -tu2 /dev/urandom) % 500))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    kill -0 "$xvfb" 2>/dev/null && [ -S "/tmp/.X11-unix/X$number" ] && break
    xvfb=
done
[ -n "$xvfb" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number" XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# No panel: its clock would change the pictures compared.
printf '[shell]\npanel-position=none\n[core]\nidle-time=0\n' >"$dir/weston.ini"
weston --backend=x11-backend.so --socket=wayland-menu-test --width=1000 --height=740 --xwayland \
    --config="$dir/weston.ini" >"$dir/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-menu-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-menu-test" ] || { cat "$dir/weston.log"; echo "weston did not start"; exit 1; }
for _ in $(seq 50); do grep -q 'xserver listening on display' "$dir/weston.log" && break; sleep 0.1; done
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" | tail -n 1)
[ -n "$xwayland" ] || { cat "$dir/weston.log"; echo "weston started no XWayland"; exit 1; }
sleep 1
# Weston's output only, with the pointer out of it.
shot() {
    xdotool mousemove 999 739
    import -window root -crop 1000x740+0+0 +repage "$dir/$1.png"
}
# The bounding box of the pixels of one colour in a picture, as "X Y W H".
where() { convert "$dir/$2.png" -fill black +opaque "$1" -trim -format '%X %Y %w %h' info: | tr -d '+'; }
# settle NAME COLOUR MIN-W MIN-H: shoots until the colour's box is at least that big and two
# shots running agree on it (up to 30 s): a window is placed and drawn when the compositor and
# the program get to it, which on a busy machine is no set time.
settle() {
    last=
    for _ in $(seq 150); do
        kill -0 "$program" 2>/dev/null || return
        shot "$1"
        box=$(where "$2" "$1" 2>/dev/null)
        # shellcheck disable=SC2086
        [ "$box" = "$last" ] && at_least "$3" "$4" $box && return
        last=$box
        sleep 0.2
    done
}
at_least() { [ "${5:-0}" -ge "$1" ] && [ "${6:-0}" -ge "$2" ]; }
# Until DD's letter has left the screen, so that the next case finds its own window, not this one.
gone() {
    for _ in $(seq 150); do
        shot gone
        # shellcheck disable=SC2046
        at_least 5 1 $(where '#00FFFF' gone 2>/dev/null) || return
        sleep 0.2
    done
}
cd "$dir" || exit 1
failed=0
# menu_over_dd CASE ENV-ARGS... -- SKARVELLO-ARGS...
menu_over_dd() {
    name=$1
    shift
    env "$@" --simulate >"$dir/skarvello.log" 2>&1 &
    program=$!
    settle main '#00FFFF' 5 1
    kill -0 "$program" 2>/dev/null || { cat "$dir/skarvello.log"; echo "$name: skarvello ended"; failed=1; return; }
    # DD's letter: its light strokes are the only cyan on the screen.
    set -- $(where '#00FFFF' main)
    dx=${1:-0} dy=${2:-0}
    if [ "${3:-0}" -lt 5 ]; then
        echo "$name: no DD found"
        failed=1
    else
        # Into the catalogue's empty space, so that the main window has the keyboard.
        xdotool mousemove $((dx + 560)) $((dy - 60)) click 1
        sleep 0.5
        xdotool key alt+d
        settle menu '#1E803C' 1 200
        # The banner's light edge, one column of its own colour, 19 pixels in from the menu's
        # left and 2 down from its top.
        set -- $(where '#1E803C' menu)
        left=$((${1:-0} - 19)) top=$((${2:-0} - 2))
        # The letter is 6 pixels in from the main window's left and 404 below its top.
        want_left=$((dx - 6 + 5)) want_top=$((dy - 404 + 423 - 20 - 219))
        echo "$name: DD's letter at $dx,$dy; menu at $left,$top, over DD at $want_left,$want_top"
        if [ "${4:-0}" -lt 200 ] || [ "$left" -ne "$want_left" ] || [ "$top" -ne "$want_top" ]; then
            echo "FAIL: $name: the menu is not over DD"
            failed=1
        fi
    fi
    # With its menu still open the window may not end on SIGTERM at once.
    kill "$program"
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$program" 2>/dev/null || break; sleep 0.3; done
    kill -KILL "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    program=
    gone
}
menu_over_dd "native Wayland" -u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY=wayland-menu-test "$1" -platform wayland
menu_over_dd XWayland -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$xwayland" "$1"
exit "$failed"
