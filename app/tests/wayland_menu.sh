#!/bin/sh
# SPDX-License-Identifier: MIT
# On a Wayland compositor the command menu opens over "DD": 5 pixels in from the main window's
# left edge, its bottom 20 above the main window's. The compositor decides where a window
# lands, so the places are read from its output: weston drawing into an Xvfb screen.
# Usage: wayland_menu.sh SKARVELLO
set -u
. "$(dirname "$0")/../../tests/need.sh"
need Xvfb xvfb
need weston weston
need xdotool xdotool
need convert imagemagick
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "FAIL: Qt's Wayland plug-in is not installed: install the Debian package qt6-wayland" >&2; exit 1; }
dir=$(mktemp -d)
xvfb= weston= program=
trap 'for p in $program $weston $xvfb; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$dir"' EXIT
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
weston --backend=x11-backend.so --socket=wayland-menu-test --width=1000 --height=740 \
    --config="$dir/weston.ini" >"$dir/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-menu-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-menu-test" ] || { cat "$dir/weston.log"; echo "weston did not start"; exit 1; }
sleep 1
shot() { import -window root "$dir/$1.png"; }
# The bounding box of what differs between two pictures, as "X Y W H".
changed() {
    convert "$dir/$1.png" "$dir/$2.png" -compose difference -composite -threshold 0 -trim \
        -format '%X %Y %w %h' info: | tr -d '+'
}
shot desktop
cd "$dir" || exit 1
env -u DISPLAY WAYLAND_DISPLAY=wayland-menu-test "$1" --simulate -platform wayland >"$dir/skarvello.log" 2>&1 &
program=$!
sleep 3
kill -0 "$program" 2>/dev/null || { cat "$dir/skarvello.log"; echo "skarvello ended"; exit 1; }
shot main
set -- $(changed desktop main)
mx=$1 my=$2 mw=$3 mh=$4
[ "$mw" -ge 600 ] && [ "$mh" -ge 400 ] || { echo "no main window found: $mw x $mh at $mx,$my"; exit 1; }
# Into the catalogue's empty space, so that the main window has the keyboard.
xdotool mousemove $((mx + mw - 50)) $((my + mh - 60)) click 1
sleep 0.5
xdotool key alt+d
sleep 1
shot menu
# The banner's light edge, one column of its own colour, 19 pixels in from the menu's left and
# 2 down from its top.
set -- $(convert "$dir/menu.png" -fill black +opaque '#1E803C' -trim -format '%X %Y %w %h' info: | tr -d '+')
[ "${4:-0}" -ge 200 ] || { echo "no menu found"; exit 1; }
left=$(($1 - 19)) top=$(($2 - 2))
want_left=$((mx + 5)) want_top=$((my + mh - 20 - 219))
echo "main window ${mw}x$mh at $mx,$my; menu at $left,$top, over DD at $want_left,$want_top"
[ "$left" -eq "$want_left" ] && [ "$top" -eq "$want_top" ] || { echo "FAIL: the menu is not over DD"; exit 1; }
