#!/usr/bin/env bash
# Times a whole test run of the built-in types (tidro-cli test --defaults; a test run removes
# nothing) against a bare walk of the same warm tree, alternately, and prints ratios and the
# peak resident memory; and the same run without a package database (TIDRO_PACKAGE_DB at an
# empty folder), whose difference is what reading the system's package database costs.
#   bench/run-run-bench.sh BUILD_DIR FILES [ROUNDS] [TREE_DIR]
# The tree is generated in a temporary folder (or TREE_DIR) and mapped as drive C:; the
# program, its log, the registry, HOME and the data folder all lie in a sandbox beside it, so
# no real drive is searched.
set -euo pipefail
build=${1:?build folder}
files=${2:-200000}
rounds=${3:-3}
work=$(mktemp -d /tmp/tidro-runbench-XXXXXX)
tree=${4:-$work/tree}
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
[ -d "$tree" ] || "$build/bin/bench_count" generate "$tree" "$files"
mkdir -p "$work/bin" "$work/home" "$work/registry"
cp "$build/bin/tidro-cli" "$work/bin/"
export TIDRO_DRIVES="C=$tree" TIDRO_REGISTRY="$work/registry" HOME="$work/home" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/home"
# The program's logs and run lock stay in the sandbox too.
export XDG_STATE_HOME="$work/home/.local/state"
unset XDG_RUNTIME_DIR
find "$tree" -xdev >/dev/null
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
mkdir -p "$work/no-package-db"
walk_total=0 run_total=0 bare_total=0 rss=0
for ((i = 0; i < rounds; i++)); do
  s=$(date +%s.%N); find "$tree" -xdev >/dev/null; e=$(date +%s.%N)
  walk_total=$(awk -v t="$walk_total" -v d="$(seconds "$s" "$e")" 'BEGIN { print t + d }')
  s=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" "$work/bin/tidro-cli" --yes test --defaults >/dev/null || true
  e=$(date +%s.%N)
  run_total=$(awk -v t="$run_total" -v d="$(seconds "$s" "$e")" 'BEGIN { print t + d }')
  r=$(cat "$work/rss"); [ "$r" -gt "$rss" ] && rss=$r
  s=$(date +%s.%N)
  TIDRO_PACKAGE_DB="$work/no-package-db" "$work/bin/tidro-cli" --yes test --defaults \
    >/dev/null || true
  e=$(date +%s.%N)
  bare_total=$(awk -v t="$bare_total" -v d="$(seconds "$s" "$e")" 'BEGIN { print t + d }')
done
awk -v w="$walk_total" -v r="$run_total" -v b="$bare_total" -v n="$rounds" -v m="$rss" 'BEGIN {
  printf "bare_walk_seconds %.3f\ntest_run_seconds %.3f\nratio_run_to_walk %.2f\npeak_rss_kb %d\n",
         w / n, r / n, r / w, m
  printf "test_run_without_package_db_seconds %.3f\npackage_db_seconds %.3f\n", b / n, (r - b) / n }'
grep -c "^	" "$work/bin/tidro.TEST.TXT" | sed 's/^/test_log_file_lines /'
