#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the window benchmark under a real X server (Xvfb with openbox), where every repaint
# travels to the display: the visible start, directory change and rebuild beside skarvello-cli
# list, and the paced delivery.
# Usage: forms/bench/visible.sh BUILD_DIR [benchmark options...]
set -euo pipefail
build=$(realpath "${1:?usage: visible.sh BUILD_DIR [benchmark options...]}")
shift
bench="$build/forms/mainwindow_bench"
[ -x "$bench" ] || { echo "no $bench: build the target mainwindow_bench first" >&2; exit 1; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/display.sh"
start_display 200
QT_QPA_PLATFORM=xcb "$bench" "$@"
