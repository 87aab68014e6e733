#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main job: builds the program, makes the sample images, and delivers one to the simulated
# unit. With a display it starts the windowed program on the samples; without one it sends a
# sample with the command-line tool and prints what the unit received.
# JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build="$here/build"
# A fresh build directory gets the programs alone; one that already has the tests keeps them.
options=()
[ -f "$build/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
cmake -S "$here" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target skarvello skarvello-cli skarvello-make-samples
samples="$build/samples"
"$build/tools/skarvello-make-samples" "$samples"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd "$samples" && exec "$build/app/skarvello" --simulate
fi
image="$samples/$(ls "$samples" | grep -i '\.v64$' | head -n 1)"
echo "Catalogue of $samples:"
"$build/cli/skarvello-cli" list "$samples"
echo
echo "Delivering $image to the simulated unit:"
"$build/cli/skarvello-cli" send --simulate "$image"
echo
echo "The file's own digest, for comparison:"
sha256sum "$image"
