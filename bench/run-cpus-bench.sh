#!/usr/bin/env bash
# Whether a count and a test run keep their pace as they may use more CPUs: the count and
# the test run of the "Temporary files" type pinned with taskset to the first 2, 4, 8 and
# all of the CPUs given, each taking its turn with a bare walk (find -xdev) pinned to the
# same CPUs, all in one alternating series; then the same on a cold cache (the page cache
# dropped before every command; needs root). Prints each run's ratio to the bare walk on its
# CPUs and whether it is at most the ratio on 2 CPUs.
#   bench/run-cpus-bench.sh BUILD_DIR [ROUNDS] [FILES]     (default: 5 200000)
# The CPUs are TIDRO_BENCH_CPUS (default: all of the machine's); counts above their number
# are left out, and "all" is their number. COLD_ROUNDS (default ROUNDS; 0 leaves the cold
# series out). TIDRO_BENCH_TREE names a tree made earlier by bench_count generate.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" cpubench
rounds=${2:-5}
files=${3:-200000}
cold_rounds=${COLD_ROUNDS:-$rounds}
bench_have taskset || bench_fail "taskset is not installed"
mapfile -t cpus < <(bench_expand_cpus "${TIDRO_BENCH_CPUS:-0-$(($(nproc --all) - 1))}")
# Every command names its own CPUs.
bench_pin=()
bench_header
counts=()
for n in 2 4 8; do
  if [ "$n" -lt "${#cpus[@]}" ]; then
    counts+=("$n")
  else
    echo "$n CPUs left out: only ${#cpus[@]} given"
  fi
done
counts+=("${#cpus[@]}")
echo "CPU counts ${counts[*]} (all = ${#cpus[@]}: CPUs $(IFS=,; echo "${cpus[*]}")), rounds $rounds, cold rounds $cold_rounds"
bench_tree "$files"
expected=$(bench_reference)
found_tidro_run() { found_tidro "$1"; }
names=()
for n in "${counts[@]}"; do
  set=$(IFS=,; echo "${cpus[*]:0:$n}")
  bench_cmd --pin="$set" "bare_$n" find "$tree" -xdev
  bench_cmd --pin="$set" "count_$n" "$cli" --list="$work/temp.dat" count 1
  bench_cmd --pin="$set" "test_$n" "$cli" --list="$work/temp.dat" --yes test
  eval "found_count_$n() { found_tidro \"\$1\"; }; found_test_$n() { found_tidro \"\$1\"; }"
  bench_expect[count_$n]=$expected bench_expect[test_$n]=$expected
  names+=("bare_$n" "count_$n" "test_$n")
done
echo "the type takes $expected files"

# report KIND: the ratios of the series just run, each against the one on 2 CPUs.
report() {
  local kind n m base
  bench_report "${names[@]}"
  for kind in count test; do
    base=
    for n in "${counts[@]}"; do
      m=$(bench_ratio "${kind}_$n" "bare_$n")
      echo "$m"
      m=$(awk '{ print $4 }' <<<"$m")
      if [ -z "$base" ]; then
        base=$m
      elif awk -v m="$m" -v b="$base" 'BEGIN { exit !(m <= b) }'; then
        echo "    $kind on $n CPUs at most as many bare walks as on 2 ($m <= $base): holds"
      else
        echo "    $kind on $n CPUs at most as many bare walks as on 2 ($m > $base): falls short"
        bench_short=$((bench_short + 1))
      fi
    done
  done
}

find "$tree" -xdev >/dev/null 2>&1 || true
echo "warm series, load $(bench_load):"
bench_series "$rounds" "${names[@]}"
report
if [ "$cold_rounds" -gt 0 ]; then
  if bench_root; then
    for name in "${names[@]}"; do bench_before[$name]=bench_drop_caches; done
    echo "cold series (page cache dropped before each command), load $(bench_load):"
    bench_series "$cold_rounds" "${names[@]}"
    report
  else
    echo "cold series skipped: only root can drop the page cache"
  fi
fi
echo "targets falling short: $bench_short"
