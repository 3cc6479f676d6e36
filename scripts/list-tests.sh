#!/usr/bin/env bash
# list-tests.sh BUILD-DIR: prints every test case each test executable of a build holds, one
# "Suite.Case" a line, sorted, and then the cases ctest runs there (after the filters of
# tests/CMakeLists.txt), prefixed "ctest ". The Windows build's executables run under Wine
# (its BUILD-DIR/wine-run). Save the output of two builds and compare them with diff, so
# that a test leaving a build shows as a difference:
#   scripts/list-tests.sh build >before.txt; ...; scripts/list-tests.sh build >after.txt
#   diff before.txt after.txt
# A case that moves between executables does not show; a case that is no longer built does.
set -euo pipefail
dir=$(realpath "$1")
run=()
if [ -x "$dir/wine-run" ]; then
  run=("$dir/wine-run")
fi
shopt -s nullglob
{
  for exe in "$dir"/bin/tidro_tests_*; do
    case "$exe" in *.manifest | *.pdb) continue ;; esac
    # GoogleTest lists a suite as "Suite." and its cases indented below it; a parameterised
    # case carries a "# GetParam() = ..." note after its name.
    "${run[@]}" "$exe" --gtest_list_tests | tr -d '\r' | awk '
      /^[^ ]/ { suite = $1; next }
      /^  / { print suite $1 }'
  done
} | sort
# What ctest would run: the test names of the discovered cases and the scripted tests. A
# parameterised case's name may carry its value's bytes, which differ from build to build:
# they are cut off.
ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/ctest \1/p' |
  sed -e 's/  # GetParam() = .*//' -e 's/\/[0-9]*-byte object <.*/\/(value)/' | sort
