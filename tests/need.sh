# SPDX-License-Identifier: MIT
# Sourced by the test scripts. need COMMAND PACKAGE: a tool the test cannot do its work without.
# Its absence fails the test with the Debian package to install, so that a machine missing it
# cannot pass the test by skipping the part it is for.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "FAIL: $1 is not installed: install the Debian package $2 (scripts/install-deps.sh --tests does)" >&2
  exit 1
}
