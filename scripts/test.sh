#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test. Usage: scripts/test.sh [BUILD_DIR] [extra cmake options...]
# JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" --tests
build=${1:-"$here/build"}
shift || true
cmake -S "$here" -B "$build" -G Ninja -DBUILD_TESTING=ON "$@"
cmake --build "$build" -j"${JOBS:-$(nproc)}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600
