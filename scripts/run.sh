#!/usr/bin/env bash
# Builds Tidro (installing what it needs the first time) and starts the desktop program with
# the given arguments. Without a display it runs a test run of tidro-cli instead, which
# removes nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh" run
# A build folder of its own, without the tests and benchmarks, whose tools need not be there.
build="$top/build-run"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIDRO_BUILD_TESTS=OFF -DTIDRO_BUILD_BENCH=OFF >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$build" --target tidro-cli
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running 'tidro-cli test' instead, which removes nothing."
  exec "$build/bin/tidro-cli" test
fi
cmake --build "$build" --target tidro tidro-cli
exec "$build/bin/tidro" "$@"
