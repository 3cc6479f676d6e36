#!/usr/bin/env bash
# Builds Tidro and runs every test: the format check, the whole suite in a normal build with
# warnings as errors, the Windows build's tests under Wine, the whole suite again under
# AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests of the search worker, the runs and the command line
# under ThreadSanitizer, and a short run of each fuzzer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh" test
"$top/scripts/check-format.sh"
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DTIDRO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${TIDRO_CTEST_EXCLUDE:+-E "$TIDRO_CTEST_EXCLUDE"}
}

run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$top/scripts/test-windows.sh"
(
  export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp"
  run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTIDRO_SANITIZE=ON -DTIDRO_BUILD_BENCH=OFF
)
(
  # The worker, run, command-line and window tests. Qt's own libraries are not built with
  # ThreadSanitizer: what they allocate and free on both sides of their own locks is left out.
  # The real program under Xvfb is left to the other stages: D-Bus and the accessibility
  # libraries it loads there are not built with ThreadSanitizer either.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp"
  export TIDRO_CTEST_EXCLUDE='^gui_desktop_'
  run_suite "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDRO_TSAN=ON \
    -DTIDRO_BUILD_BENCH=OFF "-DTIDRO_TEST_ONLY=runs;cli"
)
"$top/scripts/fuzz.sh" 30
