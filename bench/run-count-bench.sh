#!/usr/bin/env bash
# Times Tidro's count of the "Temporary files" type against find on the same warm tree.
#   bench/run-count-bench.sh BUILD_DIR FILES [TREE_DIR]
# The tree is generated in a temporary folder (or TREE_DIR) and mapped as drive C:, so no
# real drive is searched.
set -euo pipefail
build=${1:?build folder}
files=${2:-100000}
tree=${3:-$(mktemp -d /tmp/tidro-bench-XXXXXX)/tree}
bin="$build/bin/bench_count"
[ -d "$tree" ] || "$bin" generate "$tree" "$files"
# Warm the page cache.
find "$tree" -xdev >/dev/null
find "$tree" -xdev >/dev/null
start=$(date +%s.%N)
find_count=$(find "$tree" -xdev -type f \( -iname '*.tmp' -o -iname '*.~*' -o -iname '~*' \
  -o -iname '*.^*' -o -iname '*.??$' \) | wc -l)
end=$(date +%s.%N)
find_seconds=$(awk "BEGIN {print $end - $start}")
out=$("$bin" count "$tree")
echo "$out"
tidro_count=$(echo "$out" | awk '/^folders/ {print $4}')
tidro_seconds=$(echo "$out" | awk '/^tidro_seconds/ {print $2}')
echo "find_matched $find_count"
printf 'find_seconds %.3f\n' "$find_seconds"
awk -v f="$files" -v t="$tidro_seconds" -v s="$find_seconds" \
  'BEGIN { printf "files_per_second %.0f\nratio_tidro_to_find %.2f\n", f / t, t / s }'
if [ "$find_count" != "$tidro_count" ]; then
  echo "MISMATCH: find matched $find_count, Tidro matched $tidro_count" >&2
  exit 1
fi
