#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds the core, the Windows backend, tidro-cli.exe,
# the desktop program tidro.exe and the tests without Qt with MinGW-w64 in build-win, and
# runs them under Wine in a throw-away prefix (see scripts/wine-run.sh), the end-to-end runs
# of tidro-cli.exe included. The window tests of tidro.exe (win32_gui, win32_exe) bring an
# X server and a window manager of their own and a prefix of their own
# (tests/win32/xsession.sh); they skip without Xvfb and openbox. Skips with the reason when
# the tools are missing or Wine cannot run here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-win"
jobs=$(nproc)
for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "Windows stage skipped: $tool is not installed (scripts/setup-deps.sh test installs it)"
    exit 0
  fi
done
start=$(date +%s)
cmake -S "$top" -B "$dir" -G Ninja -DTIDRO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$dir" -j "$jobs"
built=$(date +%s)
set +e
"$dir/wine-run" cmd /c "exit 7" >/dev/null 2>&1
probe=$?
set -e
if [ "$probe" -ne 7 ]; then
  echo "Windows stage skipped: Wine cannot run programs here (cmd /c exit 7 gave $probe;" \
       "see $dir/wine/wineboot.log)"
  exit 0
fi
# With every test of the stage started at once on a many-core machine, a Wine process was
# seen to die of SIGSEGV now and then (exit 139) in cases that pass alone. One cause was
# found and mended (a search thread still ending when the process ended: the workers are
# joined now), but the deaths at full parallelism were never seen again to tell whether it
# was the only one: the unit tests still run four at a time, and the end-to-end run of
# tidro-cli.exe after them, alone.
wine_jobs=$(( jobs < 4 ? jobs : 4 ))
ctest --test-dir "$dir" --output-on-failure -j "$wine_jobs" -E '^cli_wine_end_to_end$'
ctest --test-dir "$dir" --output-on-failure -R '^cli_wine_end_to_end$'
echo "Windows stage: build $((built - start)) s, tests $(($(date +%s) - built)) s"
