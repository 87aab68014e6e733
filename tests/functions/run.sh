#!/bin/sh
# SPDX-License-Identifier: MIT
# The long-function check on a small tree: a function of LIMIT lines passes, one a line longer
# fails and is named with its class and place, a long one among the tests is let be, and so is a
# long table that is no function.
# Usage: run.sh LONG_FUNCTIONS_SCRIPT
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cli/tests" "$tree/forms"

# A function of $2 lines in all, from its name to its closing brace, named $3.
function_of() {
    printf 'int %s()\n{\n' "$3" >"$1"
    i=3
    while [ "$i" -lt "$2" ]; do
        printf '    int x%d = %d;\n' "$i" "$i" >>"$1"
        i=$((i + 1))
    done
    printf '}\n' >>"$1"
}

function_of "$tree/cli/short.cpp" 10 Short
function_of "$tree/cli/tests/long_test.cpp" 80 LongTest
{
    printf 'const int Table[] = {\n'
    i=0
    while [ "$i" -lt 80 ]; do printf '    %d,\n' "$i"; i=$((i + 1)); done
    printf '};\n'
} >"$tree/forms/table.cpp"
function_of "$tree/forms/edge.cpp" 60 AtTheLimit
sh "$check" 60 "$tree" || { echo "a tree without a function over 60 lines was refused"; exit 1; }

{
    printf 'class TForm {\n    void Build();\n};\nvoid TForm::Build()\n{\n'
    i=6
    while [ "$i" -lt 64 ]; do printf "    Step%d();\n" "$i"; i=$((i + 1)); done
    printf '}\n'
} >"$tree/forms/form.cpp"
if out=$(sh "$check" 60 "$tree"); then
    echo "a method of 61 lines was not refused"
    exit 1
fi
[ "$out" = "$(printf '61\tforms/form.cpp:4\tTForm::Build')" ] || { echo "expected TForm::Build at forms/form.cpp:4, got: $out"; exit 1; }
