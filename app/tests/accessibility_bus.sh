#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window as a screen reader meets it: on a virtual X display with a window manager, in a
# D-Bus session of its own with the accessibility bus and its registry, driven by
# accessibility_bus.py.
# Usage: accessibility_bus.sh SKARVELLO MAKE_SAMPLES
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/need.sh"
need Xvfb xvfb
need openbox openbox
need xdotool xdotool
need xdpyinfo x11-utils
need dbus-run-session dbus-daemon
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "FAIL: $launcher is not installed: install the Debian package at-spi2-core (scripts/install-deps.sh --tests does)" >&2; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "FAIL: pyatspi is not installed: install the Debian package python3-pyatspi (scripts/install-deps.sh --tests does)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
"$2" "$work/samples" >/dev/null || exit 1

# Far above the displays that desktops and the screenshot scripts take.
display=
for _ in 1 2 3 4 5; do
  number=$((400 + $(od -An -N2 -tu2 /dev/urandom) % 500))
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && { display=":$number"; break; }
done
[ -n "$display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display
# The program on that display, whatever platform the caller asked for.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)

# As a screen reader does: the accessibility bus started and switched on, then the program.
# shellcheck disable=SC2016
dbus-run-session -- bash -c '
  "$0" --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || { echo "FAIL: no accessibility bus" >&2; exit 1; }
  cd "$1/samples" && /usr/bin/python3 "$2" "$3"
  status=$?
  kill $launcher 2>/dev/null
  exit $status' "$launcher" "$work" "$here/accessibility_bus.py" "$1" 2>&1 |
  { grep -v "^dbus-daemon\[[0-9]*\]\|^SpiRegistry daemon"; true; }
