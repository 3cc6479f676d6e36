#!/usr/bin/env bash
# A count of the "Temporary files" type against find and fd on the same warm generated tree,
# in one alternating series: the bare walk (find -xdev), find with the type's names, fd -j2
# with them, tidro-cli count and the in-process count of bench_count (the search alone,
# without the program's start). Every count must report the files find and fd find.
#   bench/run-count-bench.sh BUILD_DIR [FILES] [ROUNDS]     (default: 200000 5)
# TIDRO_BENCH_TREE names a tree made earlier by bench_count generate; see lib.sh for
# TIDRO_BENCH_CPUS and TIDRO_BENCH_DIR.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" countbench
files=${2:-200000}
rounds=${3:-5}
bench_header
bench_tree "$files"
expected=$(bench_reference)
bench_cmd bare find "$tree" -xdev
bench_cmd iname find "$tree" -xdev -type f "${bench_find_junk[@]}"
names=(bare iname)
if [ -n "$bench_fd" ]; then
  fd_count=$({ "$bench_fd" -j2 "${bench_fd_junk[@]}" "$tree" || true; } | wc -l)
  [ "$fd_count" = "$expected" ] || bench_fail "fd finds $fd_count files, find $expected"
  bench_cmd fd "$bench_fd" -j2 "${bench_fd_junk[@]}" "$tree"
  names+=(fd)
fi
bench_cmd count "$cli" --list="$work/temp.dat" count 1
found_count() { found_tidro "$1"; }
# bench_count reports the matched files, the protected ones among them.
bench_cmd inprocess "$gen" count "$tree"
found_inprocess() { awk '/^folders/ { print $4 - $8 }' "$1"; }
bench_expect[count]=$expected bench_expect[inprocess]=$expected
names+=(count inprocess)
echo "the type takes $expected files; rounds $rounds, load $(bench_load)"
find "$tree" -xdev >/dev/null 2>&1 || true
bench_series "$rounds" "${names[@]}"
bench_report "$files" "${names[@]}"
bench_ratio count bare '<=' 1.2
bench_ratio count iname '<=' 0.5
bench_ratio count fd
bench_ratio inprocess bare
echo "targets falling short: $bench_short"
