#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Brings what the virtual PC needs: qemu, busybox, setcap and cpio as Debian packages, and the
# kernel of Debian's linux-image-amd64 (only its vmlinuz, kept in CACHE_DIR; its modules are
# never installed). Usage: setup.sh CACHE_DIR
set -euo pipefail
cache=$1
mkdir -p "$cache"

packages=(qemu-system-x86 busybox-static libcap2-bin cpio)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=false
if [ ${#missing[@]} -gt 0 ]; then
  echo "vm setup: installing ${missing[*]}" >&2
  if [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
    echo "vm setup: ${missing[*]} missing and no root to install them (apt-get install ${missing[*]})" >&2
    exit 1
  fi
  $sudo apt-get update -qq
  updated=true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -s "$cache/vmlinuz" ]; then
  # The meta-package names the current kernel package; that one holds the image, or, split as
  # in unstable, depends on the linux-binary package that does.
  find_kernel() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
  }
  kernel=$(find_kernel)
  if [ -z "$kernel" ] && ! $updated; then
    $sudo apt-get update -qq
    kernel=$(find_kernel)
  fi
  [ -n "$kernel" ] || { echo "vm setup: apt knows no linux-image-amd64" >&2; exit 1; }
  binary=$(apt-cache depends "$kernel" 2>/dev/null | awk '/Depends: linux-binary-[0-9]/ { print $2; exit }')
  [ -z "$binary" ] || kernel=$binary
  download=$(mktemp -d "$cache/download.XXXXXX")
  trap 'rm -rf "$download"' EXIT
  (cd "$download" && apt-get download -qq "$kernel" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true)
  deb=$(ls "$download"/*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "vm setup: could not download $kernel" >&2; exit 1; }
  image=$(dpkg-deb -c "$deb" | awk '!found && $6 ~ /^\.\/(boot\/vmlinuz-|usr\/lib\/modules\/[^\/]+\/vmlinuz$)/ { print $6; found = 1 }')
  [ -n "$image" ] || { echo "vm setup: no vmlinuz in $kernel" >&2; exit 1; }
  dpkg-deb --fsys-tarfile "$deb" | tar -x -O "$image" >"$download/vmlinuz"
  [ -s "$download/vmlinuz" ] || { echo "vm setup: no vmlinuz in $kernel" >&2; exit 1; }
  mv "$download/vmlinuz" "$cache/vmlinuz"
  echo "$kernel" >"$cache/vmlinuz.package"
fi
echo "vm setup: kernel $(cat "$cache/vmlinuz.package" 2>/dev/null || echo '?'), $(qemu-system-x86_64 --version | head -n 1)"
