#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs tests through ctest with one of their tools taken off the PATH they see, and checks that
# each fails, naming the Debian package that brings the tool, instead of passing or skipping.
# Usage: check.sh CTEST TEST_DIR
set -uo pipefail
ctest=$1 tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# PATH_WITHOUT TOOL: a directory with every command of PATH but TOOL; the first of a name wins,
# as on the PATH itself.
path_without() {
  local dir=$work/path-$1 d
  mkdir "$dir"
  IFS=: read -ra dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    [ -d "$d" ] || continue
    find "$d" -mindepth 1 -maxdepth 1 \( -type f -o -type l \) -print0 | xargs -0r ln -s -t "$dir" 2>/dev/null
  done
  rm -f "$dir/$1"
  echo "$dir"
}

# tool, the test that needs it, the package that brings it
while read -r tool test package; do
  path=$(path_without "$tool")
  [ -e "$path/sh" ] && [ ! -e "$path/$tool" ] || { fail "$tool: the PATH without it is not as meant"; continue; }
  output=$(PATH=$path "$ctest" --test-dir "$tests" -R "^$test\$" --output-on-failure 2>&1)
  status=$?
  echo "$output" | grep -q "Test *#[0-9]*: $test " || { fail "$test was not run:"$'\n'"$output"; continue; }
  [ "$status" -ne 0 ] || fail "$test passed without $tool:"$'\n'"$output"
  if echo "$output" | grep -qiE 'skipped|not run'; then fail "$test was skipped without $tool:"$'\n'"$output"; fi
  echo "$output" | grep -q "Debian package $package\b" || fail "$test does not name the package $package:"$'\n'"$output"
done <<'CASES'
Xvfb          skarvello_wayland_display xvfb
appstreamcli  install_tree              appstream
xdotool       skarvello_accessibility_bus xdotool
weston        skarvello_wayland_menu    weston
ctags         short_functions           universal-ctags
CASES

[ "$failures" -eq 0 ] && echo "every test failed without its tool, naming its package"
exit $((failures > 0))
