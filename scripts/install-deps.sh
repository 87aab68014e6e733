#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a build needs, when any is missing.
# Usage: scripts/install-deps.sh [--tests] [--package] [--display]
#   (none)     build and run both programs
#   --tests    also the tests, benchmarks and fuzz target (GoogleTest, Google Benchmark, clang)
#              and the checkers of the installed files and of the packages (lintian, with
#              everything --package installs)
#   --package  also what scripts/package.sh needs to build the Debian packages
#   --display  also the virtual display and tools that scripts/screenshots.sh uses
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libssl-dev libcap-ng-dev libxcb1-dev
  fonts-liberation2 fonts-dejavu-core
)
# debian/control's Build-Depends beyond the packages above, and dpkg-buildpackage itself.
package_tools=(dpkg-dev debhelper po-debconf)
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                        appstream desktop-file-utils bash-completion "${package_tools[@]}" lintian) ;;
    --package) packages+=("${package_tools[@]}") ;;
    --display) packages+=(xvfb xauth openbox xdotool imagemagick x11-utils) ;;
    -h|--help) sed -n '3,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "install-deps.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
