#!/bin/sh
# SPDX-License-Identifier: MIT
# The include check on small trees: one whose includes keep to the floors passes, and an
# upward include, an include beside its floor (two folders including each other) and one found
# beside the source each fail, naming the include.
# Usage: run.sh CHECK_INCLUDES_SCRIPT
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

fixture() {
    rm -rf "$tree"/*
    mkdir -p "$tree/base" "$tree/device" "$tree/catalogue" "$tree/forms/tests" "$tree/testsupport"
    printf '#pragma once\n' >"$tree/base/exceptions.h"
    printf '#include "base/exceptions.h"\n' >"$tree/device/link.h"
    printf '#include "base/exceptions.h"\n#include "version.h"\n' >"$tree/catalogue/probe.h"
    printf '#include "probe.h"\n' >"$tree/catalogue/probe.cpp"
    printf '#include "device/link.h"\n#include "catalogue/probe.h"\n' >"$tree/forms/menu.h"
    printf '#include "menu.h"\n#include "testsupport/scratch.h"\n' >"$tree/forms/tests/menu_test.cpp"
    printf '#pragma once\n' >"$tree/testsupport/scratch.h"
}

fixture
sh "$check" "$tree" || { echo "a tree within its floors was refused"; exit 1; }

# Each case: a file and its text, and the complaint expected.
fails() {
    fixture
    printf '%s\n' "$2" >>"$tree/$1"
    if out=$(sh "$check" "$tree" 2>&1); then
        echo "not refused: $1 with $2"
        exit 1
    fi
    case $out in *"$3"*) ;; *) echo "for $1 with $2 expected '$3', got: $out"; exit 1 ;; esac
}
fails base/exceptions.h '#include "device/link.h"' "base/exceptions.h includes device/link.h"
fails device/link.h '#include "catalogue/probe.h"' "device/link.h includes catalogue/probe.h: catalogue is not below device"
fails catalogue/probe.cpp '#include "../forms/menu.h"' "catalogue/probe.cpp includes forms/menu.h"
fails forms/menu.h '#include "testsupport/scratch.h"' "forms/menu.h includes testsupport/scratch.h"
echo "include check: all cases as expected"
