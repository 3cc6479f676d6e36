#!/usr/bin/env bash
# The walk, a count and test runs against their peers on generated trees (shaped like a
# system disk: see bench_count.cpp), each size in one alternating series on a warm cache,
# then a cold series (the page cache dropped before every command; needs root):
#   bare      find TREE -xdev                          (one bare walk: the floor)
#   iname     find TREE -xdev -type f -iname ...       (the "Temporary files" names)
#   fd        fd -j2 with the same names               (when fdfind or fd is installed)
#   count     tidro-cli count of the "Temporary files" type (five specifications)
#   test      tidro-cli test of that type              (a test run removes nothing)
#   defaults  tidro-cli test --defaults                (a whole test run of the built-in types)
# Before timing, the files the test run lists, fd's and find's must be the same set; every
# timed count and test run must report as many, every command must succeed.
#   bench/run-walk-bench.sh BUILD_DIR [ROUNDS] [FILES...]     (default: 5 200000 1000000)
# COLD_ROUNDS (default ROUNDS; 0 leaves the cold series out). TIDRO_BENCH_TREE names a tree
# made earlier by bench_count generate (one size only). See lib.sh for TIDRO_BENCH_CPUS and
# TIDRO_BENCH_DIR. BUILD_DIR holds a Release build of tidro-cli and bench_count.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" walkbench
rounds=${2:-5}
shift $(($# > 1 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
cold_rounds=${COLD_ROUNDS:-$rounds}
bench_header
echo "rounds $rounds, cold rounds $cold_rounds"

for files in "${sizes[@]}"; do
  echo
  echo "== files $files"
  bench_tree "$files"
  expected=$(bench_reference)
  # The found sets agree before anything is timed.
  "$cli" --list="$work/temp.dat" --yes test >/dev/null 2>&1 || bench_fail "the test run failed"
  bench_test_log_set "$work/bin/tidro.TEST.TXT" >"$work/test.txt"
  bench_same_set "tidro-cli test" "$work/test.txt" "$work/ref.txt"
  bench_cmd bare find "$tree" -xdev
  bench_cmd iname find "$tree" -xdev -type f "${bench_find_junk[@]}"
  names=(bare iname)
  if [ -n "$bench_fd" ]; then
    { "$bench_fd" -j2 "${bench_fd_junk[@]}" "$tree" || true; } | sed "s|^$tree/||" |
      LC_ALL=C sort >"$work/fd.txt"
    bench_same_set "fd -j2" "$work/fd.txt" "$work/ref.txt"
    bench_cmd fd "$bench_fd" -j2 "${bench_fd_junk[@]}" "$tree"
    names+=(fd)
  else
    echo "fd not installed: left out"
  fi
  bench_cmd count "$cli" --list="$work/temp.dat" count 1
  bench_cmd test "$cli" --list="$work/temp.dat" --yes test
  bench_cmd defaults "$cli" --yes test --defaults
  found_count() { found_tidro "$1"; }
  found_test() { found_tidro "$1"; }
  found_defaults() { found_tidro "$1"; }
  "$cli" --yes test --defaults >"$work/out/defaults" 2>&1 || bench_fail "test --defaults failed"
  bench_expect[count]=$expected bench_expect[test]=$expected
  bench_expect[defaults]=$(found_tidro "$work/out/defaults")
  echo "the type takes $expected files (find, fd and the test run agree); the defaults" \
    "${bench_expect[defaults]}"
  names+=(count test defaults)
  find "$tree" -xdev >/dev/null 2>&1 || true
  echo "warm series, load $(bench_load):"
  bench_series "$rounds" "${names[@]}"
  bench_report "$files" "${names[@]}"
  bench_ratio count bare '<=' 1.2
  bench_ratio test bare '<=' 1.5
  bench_ratio defaults bare '<=' 1.5
  bench_ratio count iname '<=' 0.5
  bench_ratio count fd
  bench_ratio test fd
  bench_ratio fd bare
  if [ "$cold_rounds" -gt 0 ]; then
    if bench_root; then
      cold=(bare count test)
      [ -z "$bench_fd" ] || cold=(bare fd count test)
      for name in "${cold[@]}"; do bench_before[$name]=bench_drop_caches; done
      echo "cold series (page cache dropped before each command), load $(bench_load):"
      bench_series "$cold_rounds" "${cold[@]}"
      bench_report "$files" "${cold[@]}"
      bench_ratio count fd '<=' 1.0
      bench_ratio test fd '<=' 1.0
      bench_ratio count bare
      bench_ratio test bare
      bench_ratio fd bare
      bench_before=()
    else
      echo "cold series skipped: only root can drop the page cache"
    fi
  fi
  if [ -z "${TIDRO_BENCH_TREE:-}" ]; then
    chmod -R u+rwx "$tree"
    rm -rf "$tree" "$tree.figures"
  fi
  find "$work/bin" -name '*.TEST.TXT' -delete
done
echo
echo "targets falling short: $bench_short"
