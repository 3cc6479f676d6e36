#!/usr/bin/env bash
# The whole benchmark record in one command, written to one dated results file: for each
# tree size the walk, count and test runs against their peers warm and cold
# (run-walk-bench.sh) and the series over the CPU counts (run-cpus-bench.sh) on one
# generated tree; then the clean-up per method (run-cleanup-bench.sh, 20,000 and 100,000
# files) and the memory of test runs at 1 %, 50 % and 100 % matches on a tree of the largest
# size (run-memory-bench.sh).
#   bench/run-record.sh BUILD_DIR [FILES...]        (default: 200000 1000000)
# Settings: TIDRO_BENCH_ROUNDS (default 5, at least 5), TIDRO_BENCH_CPUS (the CPUs of the
# record, default all; the clean-up and the pinned memory series take its first two),
# TIDRO_BENCH_RESULTS (the folder of the results file, default /var/tmp/tidro-bench-results,
# outside the repository), TIDRO_BENCH_DIR (where the trees and sandboxes go, default
# /var/tmp). The cold series need root (they drop the page cache) and are skipped otherwise.
# To keep the record at 1,000,000 files near half an hour: trash-put takes its turns at
# 20,000 files only (it removes about a thousand files a second, so five rounds of it at
# 100,000 would take longer than the rest of the record); the cold series over the CPU
# counts runs on trees up to TIDRO_BENCH_COLD_CPU_MAX files (default 200000); the memory
# runner runs warm only (the walk runner's cold series has the count and the test run
# against fd -j2 on each tree).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"
build=$(cd "${1:?build folder}" && pwd) || exit 1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
rounds=${TIDRO_BENCH_ROUNDS:-5}
cold_cpu_max=${TIDRO_BENCH_COLD_CPU_MAX:-200000}
[ "$rounds" -ge 5 ] || bench_fail "the record takes at least five rounds"
cpus=${TIDRO_BENCH_CPUS:-0-$(($(nproc --all) - 1))}
mapfile -t cpu_list < <(bench_expand_cpus "$cpus")
pair=$(IFS=,; echo "${cpu_list[*]:0:2}")
results_dir=${TIDRO_BENCH_RESULTS:-/var/tmp/tidro-bench-results}
mkdir -p "$results_dir"
results="$results_dir/record-$(date -u +%Y%m%d-%H%M%S).txt"
echo "results: $results"
failed=0
# part TITLE COMMAND...: one runner's output into the results file; a failed runner is noted
# and the record goes on.
part() {
  local title=$1 start status=0
  shift
  start=$(date +%s)
  {
    echo
    echo "######## $title ($(date -u '+%H:%M:%S UTC'), load $(bench_load))"
  } >>"$results"
  "$@" >>"$results" 2>&1 || status=$?
  echo "(took $(($(date +%s) - start)) s)" >>"$results"
  if [ "$status" != 0 ]; then
    echo "!!!!!!!! $title FAILED (exit status $status)" >>"$results"
    failed=$((failed + 1))
  fi
  local verdict=FAILED
  [ "$status" != 0 ] || verdict="done"
  echo "$title: $verdict in $(($(date +%s) - start)) s"
}
{
  echo "Tidro benchmark record, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "build $build ($(awk -F= '/^CMAKE_BUILD_TYPE:/ {print $2}' "$build/CMakeCache.txt" 2>/dev/null)), source $(git -C "$here" rev-parse --short HEAD 2>/dev/null)$(git -C "$here" diff --quiet HEAD 2>/dev/null || echo ' with changes')"
  echo "$(nproc --all) CPUs in the machine, the record on CPUs $cpus, the two-CPU series on $pair"
  echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(free -g | awk '/^Mem:/ {print $2}') GB"
  echo "load at the start $(bench_load); rounds $rounds; $(id -un)"
} >"$results"
trees=$(mktemp -d "${TIDRO_BENCH_DIR:-/var/tmp}/tidro-record-XXXXXX")
trap 'chmod -R u+rwx "$trees" 2>/dev/null; rm -rf "$trees"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for files in "${sizes[@]}"; do
  tree="$trees/tree$files"
  part "tree of $files files" sh -c '"$1" generate "$2" "$3" | tee "$2.figures"' sh \
    "$build/bin/bench_count" "$tree" "$files"
  TIDRO_BENCH_TREE=$tree TIDRO_BENCH_CPUS=$cpus part "walk, count, test run, cold ($files files)" \
    "$here/run-walk-bench.sh" "$build" "$rounds" "$files"
  cpu_cold=$rounds
  [ "$files" -le "$cold_cpu_max" ] || cpu_cold=0
  COLD_ROUNDS=$cpu_cold TIDRO_BENCH_TREE=$tree TIDRO_BENCH_CPUS=$cpus \
    part "CPU counts ($files files$([ "$cpu_cold" = 0 ] && echo ', warm only'))" \
    "$here/run-cpus-bench.sh" "$build" "$rounds" "$files"
  chmod -R u+rwx "$tree"
  rm -rf "$tree" "$tree.figures"
done
TIDRO_BENCH_CPUS=$pair part "clean-up per method, 20000 files" \
  "$here/run-cleanup-bench.sh" "$build" "$rounds" 20000
TIDRO_BENCH_CPUS=$pair TIDRO_BENCH_COMMANDS="recycle hold delete rm find gio" \
  part "clean-up per method, 100000 files" "$here/run-cleanup-bench.sh" "$build" "$rounds" 100000
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -1)
largest=$((largest / 100 * 100))
COLD_ROUNDS=0 TIDRO_BENCH_CPUS=$cpus TIDRO_BENCH_PAIR=$pair \
  part "memory and half matching ($largest files, warm)" \
  "$here/run-memory-bench.sh" "$build" "$largest" "$rounds"
{
  echo
  echo "######## summary"
  echo "runners failed: $failed"
  echo "targets held: $(grep -c ': holds$' "$results"), falling short: $(grep -c ': falls short$' "$results")"
  echo "done $(date -u '+%H:%M:%S UTC'), load $(bench_load)"
} >>"$results"
echo "results: $results"
[ "$failed" = 0 ]
