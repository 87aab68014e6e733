#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a build needs, when any is missing, by the names of the Debian
# release it runs on (12, 13, or testing and unstable).
# Usage: scripts/install-deps.sh [--tests] [--package] [--display] [--list]
#   (none)     build and run both programs
#   --tests    also everything the tests, benchmarks and fuzz target use, with what --package
#              installs
#   --package  also what scripts/package.sh needs to build the Debian packages
#   --display  also the virtual display and tools that scripts/screenshots.sh uses
#   --list     print the packages asked for, one a line, and install nothing
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The names that differ between releases: the compiler's runtime, which the fuzz target needs
# from the release's own clang, and the Liberation fonts, version 2 under a name of its own
# before Debian 13.
. /etc/os-release
release="${PRETTY_NAME:-an unknown system}"
case "${ID:-}:${VERSION_ID:-}" in
  debian:12) llvm=14 liberation=fonts-liberation2 ;;
  debian:13) llvm=19 liberation=fonts-liberation ;;
  *)
    # Testing and unstable have no number and move on: ask apt which clang is the default.
    clang_version() {
      apt-cache depends clang 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^clang-[0-9]+$/ { sub("clang-", "", $2); print $2; exit }'
    }
    llvm=$(clang_version)
    if [ -z "$llvm" ]; then
      $sudo apt-get update -qq
      llvm=$(clang_version)
    fi
    [ -n "$llvm" ] || { echo "install-deps.sh: $release: apt knows no clang package" >&2; exit 1; }
    liberation=fonts-liberation
    ;;
esac

# One package a line, so that adding one is a one-line change.
build=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  libssl-dev
  libcap-ng-dev
  zlib1g-dev
  libxxhash-dev
  libxcb1-dev
  libwayland-dev
  "$liberation"
  fonts-dejavu-core
)
# debian/control's Build-Depends beyond the packages above, and dpkg-buildpackage itself.
package=(
  dpkg-dev
  debhelper
  po-debconf
  adduser                  # skarvello-cli's dependency, for installing what was built (not in
                           # a minimal unstable system)
)
display=(
  xvfb
  xauth
  openbox
  xdotool
  imagemagick
  x11-utils
)
tests=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  "libclang-rt-$llvm-dev"  # the fuzz target's runtime
  appstream                # the metainfo check
  desktop-file-utils       # the desktop entry check
  groff-base               # the manual pages' check
  universal-ctags          # the long-function check
  bash-completion          # the completion test
  git                      # the package test lists the tree's files
  lintian                  # the package test
  libcap2-bin              # setcap, for the virtual PC's cases
  e2fsprogs                # mkfs.ext4, for the file changed while it is sent
  qemu-system-x86          # the virtual PC
  busybox-static           # the virtual PC's shell
  cpio                     # the virtual PC's initramfs
  xvfb                     # an X server for the display tests
  x11-utils                # xdpyinfo, to know the X server is up
  openbox                  # a window manager for the accessibility bus test
  xdotool                  # its keys
  dbus-daemon              # its D-Bus session (dbus-run-session)
  at-spi2-core             # its accessibility bus and registry
  python3-pyatspi          # its screen reader's side
  weston                   # a Wayland compositor for the Wayland menu test
  xwayland                 # its X server, for the same under XWayland
  qt6-wayland              # Qt's Wayland plug-in, for the same
  imagemagick              # its screenshots and their comparison
)

packages=("${build[@]}")
list=false
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${tests[@]}" "${package[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --display) packages+=("${display[@]}") ;;
    --list) list=true ;;
    -h | --help) sed -n '3,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "install-deps.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done
mapfile -t packages <<<"$(printf '%s\n' "${packages[@]}" | sort -u)"
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps.sh: $release: all ${#packages[@]} packages needed are installed" >&2
  exit 0
fi

echo "install-deps.sh: $release: installing ${missing[*]}" >&2
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
