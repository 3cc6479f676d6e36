#!/usr/bin/env bash
# Pictures of the folder picker and its legend over a sandbox drive, taken under Xvfb.
# Usage: scripts/demo/picker-screenshots.sh BUILD_DIR OUTDIR
# BUILD_DIR must hold a built tidro_gui (cmake --build BUILD_DIR --target tidro_gui).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)

sandbox=$(mktemp -d /tmp/tidro-picker-demo-XXXXXX)
trap 'rm -rf "$sandbox"' EXIT
for d in "Windows/Temp/Cache" "Windows/Temp/Logs" "Windows/System32/drivers" "Windows/Fonts" \
         "Program Files/Tidro" "Program Files/Common Files" "Users/Public/Documents" \
         "Temp" ".cache/hidden"; do
  mkdir -p "$sandbox/c/$d"
done
for d in "Projects/alpha/build" "Projects/beta" "Music" "Photos/2024"; do
  mkdir -p "$sandbox/d/$d"
done

exe="$out/picker_demo"
# shellcheck disable=SC2046
c++ -std=c++20 -fPIC -I"$top/src" -o "$exe" "$top/scripts/demo/picker_demo.cpp" \
  "$build/src/libtidro_gui.a" "$build/src/libtidro_platform.a" "$build/src/libtidro_core.a" \
  $(pkg-config --cflags --libs Qt6Widgets Qt6Network) -lpthread

TIDRO_DRIVES="C=$sandbox/c;D=$sandbox/d" xvfb-run -a -s "-screen 0 1024x700x24" \
  sh -c "\"$exe\" \"$out\" --stay & pid=\$!; sleep 3; import -window root \"$out/screen.png\"; kill \$pid"
echo "$out/screen.png"
