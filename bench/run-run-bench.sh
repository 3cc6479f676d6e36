#!/usr/bin/env bash
# A whole test run of the built-in types (tidro-cli test --defaults; a test run removes
# nothing) against a bare walk of the same warm generated tree, in one alternating series,
# with the peak resident memory; and the same run without a package database
# (TIDRO_PACKAGE_DB at an empty folder), whose difference is what reading the system's
# package database costs. Both runs must find the same files.
#   bench/run-run-bench.sh BUILD_DIR [FILES] [ROUNDS]     (default: 200000 5)
# TIDRO_BENCH_TREE names a tree made earlier by bench_count generate; see lib.sh for
# TIDRO_BENCH_CPUS and TIDRO_BENCH_DIR.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" runbench
files=${2:-200000}
rounds=${3:-5}
bench_header
bench_tree "$files"
mkdir -p "$work/no-package-db"
"$cli" --yes test --defaults >"$work/out/first" 2>&1 || bench_fail "the test run failed"
bench_cmd bare find "$tree" -xdev
bench_cmd run "$cli" --yes test --defaults
bench_cmd run_nopkg env TIDRO_PACKAGE_DB="$work/no-package-db" "$cli" --yes test --defaults
found_run() { found_tidro "$1"; }
found_run_nopkg() { found_tidro "$1"; }
bench_expect[run]=$(found_tidro "$work/out/first")
bench_expect[run_nopkg]=${bench_expect[run]}
echo "the test run finds ${bench_expect[run]} files; rounds $rounds, load $(bench_load)"
find "$tree" -xdev >/dev/null 2>&1 || true
bench_series "$rounds" bare run run_nopkg
bench_report "$files" bare run run_nopkg
bench_ratio run bare '<=' 1.5
bench_ratio run_nopkg bare
awk -v a="$(bench_median run)" -v b="$(bench_median run_nopkg)" \
  'BEGIN { printf "  package database: %.3f s of the median run\n", a - b }'
echo "  test log lines $(grep -c "^	" "$work/bin/tidro.TEST.TXT" || true)"
echo "targets falling short: $bench_short"
