#!/usr/bin/env bash
# Builds Tidro (installing what it needs the first time) and runs it with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tidro-cli
exec "$top/build/bin/tidro-cli" "$@"
