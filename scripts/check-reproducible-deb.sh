#!/usr/bin/env bash
# Builds the Debian package twice from this tree (the target deb), in two build folders of
# different names (at the same depth), under different umasks, without the compiler cache,
# and compares the two packages byte for byte. Slow (two whole builds of the programs), so not part of the
# test suite; the suite's tidro_deb_reproducible compares two packages of one build.
#   scripts/check-reproducible-deb.sh [WORK_FOLDER]   (default: build-repro in the tree)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$src/build-repro}
jobs=${JOBS:-3}
rm -rf "$work"
mkdir -p "$work"
# The compiler cache would hand the second build the first one's objects.
export CCACHE_DISABLE=1
unset SOURCE_DATE_EPOCH
debs=()
for build in first second-build; do
  dir=$work/$build
  umask_of_build=022
  [ "$build" = first ] || umask_of_build=002
  (
    umask "$umask_of_build"
    cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDRO_WERROR=ON \
      -DTIDRO_BUILD_TESTS=OFF -DTIDRO_BUILD_BENCH=OFF -DTIDRO_DPKG_BUILDFLAGS=ON \
      -UCMAKE_CXX_COMPILER_LAUNCHER -UCMAKE_C_COMPILER_LAUNCHER >"$work/$build.log"
    cmake --build "$dir" -j"$jobs" >>"$work/$build.log"
    cmake --build "$dir" --target deb >>"$work/$build.log"
  )
  debs+=("$(ls "$dir"/package/*.deb)")
done
if cmp "${debs[0]}" "${debs[1]}"; then
  echo "reproducible: ${debs[0]} and ${debs[1]} are the same ($(sha256sum <"${debs[0]}" | cut -c1-16))"
  exit 0
fi
echo "NOT reproducible: ${debs[0]} and ${debs[1]} differ" >&2
if command -v diffoscope >/dev/null; then
  diffoscope "${debs[0]}" "${debs[1]}" >&2 || true
else
  for d in 0 1; do
    mkdir -p "$work/x$d" && dpkg -x "${debs[$d]}" "$work/x$d"
  done
  diff -r "$work/x0" "$work/x1" >&2 || true
fi
exit 1
