#!/usr/bin/env bash
# Peak memory and time of test runs whose list matches 1 %, 50 % and 100 % of a tree, each
# against a bare walk of the same warm tree (find -xdev), in one alternating series; then
# count and test run of the half-matching list pinned to two CPUs against the bare walk and
# `fd -j2` with the same patterns, pinned the same way; then the same on a cold cache (the
# page cache dropped before every command: needs root, skipped otherwise).
#   bench/run-memory-bench.sh BUILD_DIR [FILES] [ROUNDS] [TREE_DIR]   (default 1000000 5)
# The tree has a fixed shape that lets a specification pick an exact share: files
# f<serial>.k<NN> with NN = serial mod 100, a thousand to a folder. COLD_ROUNDS (default
# ROUNDS) sets the rounds of the cold series, 0 leaves it out; COLD_THREADS="2 4 8" adds
# cold count and test runs with each TIDRO_THREADS value. TIDRO_BENCH_PAIR (default 0,1)
# names the two CPUs of the pinned series. fd is fdfind (Debian's name) or fd; fd_stat is fd
# made to read every matching file's record (a size filter), as a count and a test run
# must; nopkg is the count without a package database (TIDRO_PACKAGE_DB at an empty folder),
# whose difference is what reading the system's package database costs. The program and its
# files lie in the sandbox (lib.sh), the tree mapped as drive C:.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" membench
files=${2:-1000000}
rounds=${3:-5}
tree=${4:-$work/tree}
cold_rounds=${COLD_ROUNDS:-$rounds}
pair=${TIDRO_BENCH_PAIR:-0,1}
[ $((files % 100)) = 0 ] || bench_fail "FILES must be a multiple of 100"
bench_header
if [ ! -d "$tree" ]; then
  python3 - "$tree" "$files" <<'EOF'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
per = 1000
for i in range(files):
    if i % per == 0:
        folder = os.path.join(root, "d%03d" % (i // per // 100), "e%05d" % (i // per))
        os.makedirs(folder, exist_ok=True)
    os.close(os.open(os.path.join(folder, "f%d.k%02d" % (i, i % 100)),
                     os.O_CREAT | os.O_WRONLY, 0o644))
EOF
fi
export TIDRO_DRIVES="C=$tree"
echo "files $files, a thousand to a folder, rounds $rounds, cold rounds $cold_rounds"

# One list per share, one type each.
make_list() { # NAME SPEC...
  local list="$work/$1.dat" args=()
  shift
  for s in "$@"; do args+=(--spec "$s"); done
  "$cli" --list="$list" add --name "Share" --folder 'C:\' "${args[@]}" >/dev/null 2>&1
}
make_list p1 '*.k00'
make_list p50 '*.k0?' '*.k1?' '*.k2?' '*.k3?' '*.k4?'
make_list p100 '*.k*'
# The first run of a fresh home writes the summary of the package database's names: its
# peak is shown on its own, the series measure the runs after it.
/usr/bin/time -f %M -o "$work/rss" "$cli" --list="$work/p1.dat" --yes test >/dev/null 2>&1 ||
  bench_fail "the first test run failed"
first_rss=$(tail -1 "$work/rss")
mkdir -p "$work/no-package-db"

for p in p1 p50 p100; do
  bench_cmd "walk_$p" find "$tree" -xdev
  bench_cmd "test_$p" "$cli" --list="$work/$p.dat" --yes test
  eval "found_test_$p() { found_tidro \"\$1\"; }"
  bench_expect[test_$p]=$((files / 100 * ${p#p}))
done
find "$tree" -xdev >/dev/null
echo "warm series, load $(bench_load):"
bench_series "$rounds" walk_p1 test_p1 walk_p50 test_p50 walk_p100 test_p100
bench_report "$files" walk_p1 test_p1 test_p50 test_p100
for p in p1 p50 p100; do
  bench_ratio "test_$p" "walk_$p"
  bench_peak "test_$p" 32
done
awk -v m="$first_rss" 'BEGIN { printf "  first test run of a home (writes the package-names summary) peak %.1f MB\n", m / 1024 }'
echo "  test log lines $(grep -c "^	" "$work/bin/tidro.TEST.TXT" || true)"

half=$((files / 2))
names=(walk)
bench_cmd --pin="$pair" walk find "$tree" -xdev
if [ -n "$bench_fd" ]; then
  fd_half=("$bench_fd" -j2 -u -t f -i --one-file-system --glob '*.k[0-4]?' "$tree")
  fd_count=$("${fd_half[@]}" | wc -l)
  [ "$fd_count" = "$half" ] || bench_fail "fd finds $fd_count files, not $half"
  bench_cmd --pin="$pair" fd "${fd_half[@]}"
  bench_cmd --pin="$pair" fd_stat "${fd_half[@]}" --size -1t
  names+=(fd fd_stat)
else
  echo "fd not installed: left out"
fi
bench_cmd --pin="$pair" count "$cli" --list="$work/p50.dat" count 1
bench_cmd --pin="$pair" count_nopkg env TIDRO_PACKAGE_DB="$work/no-package-db" \
  "$cli" --list="$work/p50.dat" count 1
bench_cmd --pin="$pair" test "$cli" --list="$work/p50.dat" --yes test
found_count() { found_tidro "$1"; }
found_count_nopkg() { found_tidro "$1"; }
found_test() { found_tidro "$1"; }
bench_expect[count]=$half bench_expect[count_nopkg]=$half bench_expect[test]=$half
names+=(count count_nopkg test)

# series NAME ROUNDS [COMMAND...]: the half-matching list's series, pinned to two CPUs.
series() {
  local name=$1 n=$2
  shift 2
  echo "$name series (half matching, pinned to CPUs $pair), load $(bench_load):"
  bench_series "$n" "$@"
  bench_report "$files" "$@"
  if [ "$name" = cold ]; then
    bench_ratio test walk
    bench_ratio count fd '<=' 1.0
    bench_ratio test fd '<=' 1.0
  else
    bench_ratio test walk '<=' 1.5
    bench_ratio count fd
    bench_ratio test fd
  fi
  bench_ratio count walk
  bench_ratio fd walk
  bench_ratio fd_stat walk
  bench_ratio count fd_stat
  bench_ratio test fd_stat
  bench_ratio count_nopkg walk
  local t
  for t in ${COLD_THREADS:-}; do
    bench_ratio "count_t$t" walk
    bench_ratio "test_t$t" walk
  done
  bench_peak test 32
}
series pinned "$rounds" "${names[@]}"
if [ "$cold_rounds" -gt 0 ]; then
  if bench_root; then
    for t in ${COLD_THREADS:-}; do
      bench_cmd --pin="$pair" "count_t$t" env TIDRO_THREADS="$t" "$cli" --list="$work/p50.dat" count 1
      bench_cmd --pin="$pair" "test_t$t" env TIDRO_THREADS="$t" "$cli" --list="$work/p50.dat" --yes test
      eval "found_count_t$t() { found_tidro \"\$1\"; }; found_test_t$t() { found_tidro \"\$1\"; }"
      bench_expect[count_t$t]=$half bench_expect[test_t$t]=$half
      names+=("count_t$t" "test_t$t")
    done
    for name in "${names[@]}"; do bench_before[$name]=bench_drop_caches; done
    series cold "$cold_rounds" "${names[@]}"
  else
    echo "cold series skipped: only root can drop the page cache"
  fi
fi
echo "targets falling short: $bench_short"
