#!/usr/bin/env bash
# Builds Tidro (installing what it needs the first time) and starts the desktop program with
# the given arguments. Without a display it runs a test run of tidro-cli instead, which
# removes nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$top/build" --target tidro-cli
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running 'tidro-cli test' instead, which removes nothing."
  exec "$top/build/bin/tidro-cli" test
fi
cmake --build "$top/build" --target tidro tidro-cli
exec "$top/build/bin/tidro" "$@"
