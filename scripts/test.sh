#!/usr/bin/env bash
# Builds Tidro and runs every test: the format check, the whole suite in a normal build with
# warnings as errors, and the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh" test
"$top/scripts/check-format.sh"
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DTIDRO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTIDRO_SANITIZE=ON -DTIDRO_BUILD_BENCH=OFF
"$top/scripts/fuzz.sh" 30
