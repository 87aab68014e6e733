#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Screenshots of the program on a directory of sample images, under a virtual X display with
# a window manager: the main window active and inactive, the command menu, the preferences
# window on each page and the about window.
# Usage: scripts/screenshots.sh [OUTPUT_DIR] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")
build=$(realpath -m "${2:-$here/build}")
"$here/scripts/install-deps.sh" --display

options=()
[ -f "$build/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
cmake -S "$here" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target skarvello skarvello-make-samples
samples="$build/samples"
"$build/tools/skarvello-make-samples" "$samples" >/dev/null
mkdir -p "$out"

pids=()
# A fresh configuration directory: the user's kept preferences must not move the pictures,
# and the run must not change them.
config=$(mktemp -d)
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$config"; }
trap cleanup EXIT
source "$here/scripts/display.sh"
start_display 90

cd "$samples"
XDG_CONFIG_HOME=$config "$build/app/skarvello" --simulate >"$out/skarvello.out" 2>"$out/skarvello.err" &
app=$!
pids+=($app)
main=$(xdotool search --sync --onlyvisible --name '^Skarvello v1\.0b$' | head -n 1)
sleep 1

# The main window's outer top left and size, in screen pixels.
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
# Client area offset inside the window: 3-pixel border, 18-pixel title bar, 1-pixel gap.
cx=$((mx + 3)) cy=$((my + 22))

shot() { sleep 0.6; import -window root "$out/$1.png"; }
shot_main() { sleep 0.6; import -window root -crop "$((mw + 40))x$((mh + 40))+$((mx - 20))+$((my - 20))" +repage "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# The active window's outer top left, into wx and wy.
active() { sleep 0.6; eval "$(xdotool getactivewindow getwindowgeometry --shell)"; wx=$X wy=$Y; }

shot_main main-active

# Another program's window takes the focus.
xmessage -geometry +40+40 "another program" &
other=$!
pids+=($other)
sleep 0.8
xdotool search --sync --onlyvisible --class xmessage windowactivate 2>/dev/null || true
shot_main main-inactive
kill "$other"
xdotool windowactivate --sync "$main"

# "DD" opens the menu over the lower left corner.
click $((cx + 27)) $((cy + 388))
shot_main menu-open

# The menu's labels, relative to its top left (placed against the main window).
menu_x=$((mx + 5)) menu_y=$((my + mh - 219 - 20))
click $((menu_x + 68)) $((menu_y + 154))        # Preferences
active
shot prefs-directories
click $((wx + 9 + 100)) $((wy + 9 + 10))        # the "Printer Options" tab
shot prefs-printer
click $((wx + 4 + 232 + 32)) $((wy + 4 + 250 + 6))   # Close Prefs
sleep 0.5

click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 178))        # About Program
active
shot about
click $((wx + 368 + 44)) $((wy + 266 + 6))      # Close About
shot_main main-after-about

# Preferences stay above the main window when the main window is clicked, and the main window,
# disabled meanwhile, refuses the window manager's close (Alt+F4).
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 154))        # Preferences
active
click $((cx + 500)) $((cy + 330))               # the main window's grid, below its rows
shot prefs-above-main-after-click
xdotool windowactivate "$main" 2>/dev/null || true
sleep 0.3
xdotool key alt+F4
sleep 0.8
kill -0 "$app" 2>/dev/null || { echo "Alt+F4 on the disabled main window ended the program" >&2; exit 1; }
visible '^Skarvello Preferences$' || { echo "Preferences vanished" >&2; exit 1; }
# Escape closes Preferences, the menu and About, as their close labels do.
xdotool search --onlyvisible --name '^Skarvello Preferences$' windowactivate --sync 2>/dev/null || true
xdotool key Escape
sleep 0.6
if visible '^Skarvello Preferences$'; then echo "Escape left Preferences open" >&2; exit 1; fi
click $((cx + 27)) $((cy + 388))
sleep 0.6
xdotool key Escape
sleep 0.6
if visible '^Skarvello Menu$'; then echo "Escape left the menu open" >&2; exit 1; fi
click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 178))        # About Program
active
xdotool key Escape
sleep 0.6
if visible '^About Skarvello$'; then echo "Escape left About open" >&2; exit 1; fi
shot_main main-after-escape
# What the program started by itself (a session-bus helper, an input method ...): nothing.
echo "children of skarvello: $(ps -o pid=,comm= --ppid "$app" | tr '\n' ' ')"

# Deliver Image sends the selected row (the first) to the simulated unit.
click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 18))
for _ in $(seq 600); do grep -q '^received' "$out/skarvello.out" && break; sleep 0.1; done
shot_main main-delivered
grep '^received' "$out/skarvello.out" || { echo "no delivery reported" >&2; exit 1; }

# Dragging the title bar moves the window.
xdotool mousemove $((mx + 200)) $((my + 10)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((mx + 200 + 8 * step)) $((my + 10 + 6 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
if [ "$X" -eq "$mx" ] && [ "$Y" -eq "$my" ]; then echo "dragging the title bar did not move the window" >&2; exit 1; fi
echo "title bar drag: window moved from $mx,$my to $X,$Y"
mx=$X my=$Y cx=$((mx + 3)) cy=$((my + 22)) menu_x=$((mx + 5)) menu_y=$((my + mh - 219 - 20))
shot_main main-moved

# Quit Program ends the run.
click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 202))
for _ in $(seq 30); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "skarvello did not quit" >&2; exit 1; fi

# A delivery at a real port's pace (about 20 s for the 4 MiB first row): the windows repaint
# and take no input while it runs, the closed menu is gone from the screen, and a close stops it.
XDG_CONFIG_HOME=$config "$build/app/skarvello" --simulate --pace=1000 >"$out/paced.out" 2>"$out/paced.err" &
app=$!
pids+=($app)
main=$(xdotool search --sync --onlyvisible --name '^Skarvello v1\.0b$' | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y cx=$((mx + 3)) cy=$((my + 22)) menu_x=$((mx + 5)) menu_y=$((my + mh - 219 - 20))
click $((cx + 27)) $((cy + 388))
sleep 0.5
click $((menu_x + 68)) $((menu_y + 18))         # Deliver Image
sleep 2
shot_main paced-delivering
# Covered by another window and uncovered again: repainted at once, mid-delivery.
xmessage -geometry 300x200+$((mx + 100))+$((my + 100)) "covering the main window" &
other=$!
pids+=($other)
sleep 1
kill "$other"
sleep 0.5
shot_main paced-uncovered
# Input during the delivery has no effect, neither now nor afterwards: "DD", a grid row.
click $((cx + 27)) $((cy + 388))
click $((cx + 300)) $((cy + 60))
sleep 1
kill -0 "$app" 2>/dev/null || { echo "input during the delivery ended the program" >&2; exit 1; }
grep -q '^received' "$out/paced.out" && { echo "the paced delivery was over too soon to show anything" >&2; exit 1; }
shot_main paced-after-input
if visible '^Skarvello Menu$'; then echo "a click made during the delivery opened the menu" >&2; exit 1; fi
# The window manager's close (Alt+F4) stops the delivery, as Escape does: the error box says
# how far it got, the status bar keeps " Sending ...", and the program goes on.
xdotool windowactivate "$main" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 100); do grep -q '^received' "$out/paced.out" && break; sleep 0.1; done
sleep 1
shot paced-stopped
grep '^received.*incomplete' "$out/paced.out" || { echo "the close did not stop the delivery" >&2; exit 1; }
kill -0 "$app" 2>/dev/null || { echo "a close made during the delivery ended the program" >&2; exit 1; }
xdotool key Return
sleep 0.5
shot_main paced-after-stop
kill "$app"
ls "$out"/*.png
