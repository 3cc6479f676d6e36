#!/usr/bin/env bash
# Peak memory and time of test runs whose list matches 1 %, 50 % and 100 % of a generated
# tree, each against a bare walk of the same warm tree (find -xdev), measured alternately;
# then count and test run of the half-matching list pinned to two cores (threads taken from
# the CPUs the process may use: TIDRO_THREADS unset) against the bare walk and against
# `fd -j2` with the same patterns, pinned the same way; then the same on a cold cache (the
# page cache dropped before every command: needs root, skipped otherwise).
#   bench/run-memory-bench.sh BUILD_DIR [FILES] [ROUNDS] [TREE_DIR]
# FILES defaults to 1000000; give a smaller number for a quick look. COLD_ROUNDS (default 2)
# sets the rounds of the cold series, 0 leaves it out; COLD_THREADS="2 4 8" adds cold rounds
# of count and test run with each TIDRO_THREADS value. fd is fdfind (Debian's name) or fd;
# fd_stat is fd made to read every matching file's record (a size filter), as a count and a
# test run must; nopkg is the count without a package database (TIDRO_PACKAGE_DB at an
# empty folder), whose difference is what reading the system's package database costs.
# The tree, the program, its log, the registry, HOME and the data folder all lie in a sandbox
# (the tree mapped as drive C:), so no real drive is searched.
set -euo pipefail
build=${1:?build folder}
files=${2:-1000000}
rounds=${3:-3}
work=$(mktemp -d /tmp/tidro-membench-XXXXXX)
tree=${4:-$work/tree}
trap 'rm -rf "$work"' EXIT
unset TIDRO_THREADS

# Files f<serial>.k<NN> with NN = serial mod 100, a thousand to a folder: a specification on
# NN picks an exact share of them.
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
mkdir -p "$work/bin" "$work/home" "$work/registry"
cp "$build/bin/tidro-cli" "$work/bin/"
cli="$work/bin/tidro-cli"
export TIDRO_DRIVES="C=$tree" TIDRO_REGISTRY="$work/registry" HOME="$work/home" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/home"
# The program's logs and run lock stay in the sandbox too.
export XDG_STATE_HOME="$work/home/.local/state"
unset XDG_RUNTIME_DIR

# One list per share, one type each.
make_list() {  # NAME SPEC...
  local list="$work/$1.dat" args=()
  shift
  for s in "$@"; do args+=(--spec "$s"); done
  "$cli" --list="$list" add --name "Share" --folder 'C:\' "${args[@]}" >/dev/null
}
make_list p1 '*.k00'
make_list p50 '*.k0?' '*.k1?' '*.k2?' '*.k3?' '*.k4?'
make_list p100 '*.k*'

find "$tree" -xdev >/dev/null
find "$tree" -xdev >/dev/null
now() { date +%s.%N; }
add() { awk -v a="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.6f", a + e - s }'; }

# measure LABEL PREFIX... -- COMMAND...: adds the seconds to total_LABEL, the peak to rss_LABEL.
declare -A total rss
timed() {
  local label=$1
  shift
  local s e r
  s=$(now)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  e=$(now)
  total[$label]=$(add "${total[$label]:-0}" "$s" "$e")
  r=$(tail -1 "$work/rss")
  [ "$r" -gt "${rss[$label]:-0}" ] && rss[$label]=$r
  return 0
}

# The first run of a fresh home writes the summary of the package database's names: its
# peak is shown on its own, the series below measure the runs after it.
/usr/bin/time -f %M -o "$work/rss" "$cli" --list="$work/p1.dat" --yes test >/dev/null 2>&1 || true
first_rss=$(tail -1 "$work/rss")

for ((i = 0; i < rounds; i++)); do
  for p in p1 p50 p100; do
    timed "walk_$p" find "$tree" -xdev
    timed "$p" "$cli" --list="$work/$p.dat" --yes test
  done
done
echo "files $files rounds $rounds load $(cut -d' ' -f1-3 /proc/loadavg)"
for p in p1 p50 p100; do
  awk -v n="${p#p}" -v r="${total[$p]}" -v w="${total[walk_$p]}" -v m="${rss[$p]}" \
    -v k="$rounds" 'BEGIN {
      printf "test_%s%%  seconds %.3f  walk_seconds %.3f  ratio_to_walk %.2f  peak_mb %.1f\n",
             n, r / k, w / k, r / w, m / 1024 }'
done
awk -v m="$first_rss" 'BEGIN { printf "first_test_1%%  (writes the package-names summary)  peak_mb %.1f\n", m / 1024 }'
echo "last test log lines $(grep -c "^	" "$work/bin/tidro.TEST.TXT" || true)"

# The half-matching list's patterns for fd: the same names, in one glob.
fd=$(command -v fdfind || command -v fd || true)
fd_half=()
[ -n "$fd" ] && fd_half=("$fd" -j2 -u -t f -i --one-file-system --glob '*.k[0-4]?' "$tree")
mkdir -p "$work/no-package-db"
if [ -n "$fd" ]; then
  fd_count=$({ "${fd_half[@]}" || true; } | wc -l)
  tidro_count=$("$cli" --list="$work/p50.dat" count 1 | awk '/files? matched/ {gsub(",", "", $1); print $1}')
  echo "half-matching list: fd finds $fd_count files, the count ${tidro_count:-?}"
fi

# One series of count and test run of the half-matching list against the bare walk and fd,
# every command pinned to two cores; a cold series drops the page cache before each.
# series NAME ROUNDS COLD
series() {
  local name=$1 n=$2 cold=$3
  local pin=(taskset -c 0,1)
  total=() rss=()
  drop() { [ "$cold" = 1 ] && sync && echo 3 >/proc/sys/vm/drop_caches; return 0; }
  echo "$name series: load $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 0; i < n; i++)); do
    drop; timed walk "${pin[@]}" find "$tree" -xdev
    if [ -n "$fd" ]; then
      drop; timed fd "${pin[@]}" "${fd_half[@]}"
      drop; timed fd_stat "${pin[@]}" "${fd_half[@]}" --size -1t
    fi
    drop; timed count "${pin[@]}" "$cli" --list="$work/p50.dat" count 1
    drop; TIDRO_PACKAGE_DB="$work/no-package-db" timed count_nopkg "${pin[@]}" "$cli" \
      --list="$work/p50.dat" count 1
    drop; timed test "${pin[@]}" "$cli" --list="$work/p50.dat" --yes test
    for t in ${COLD_THREADS:-}; do
      [ "$cold" = 1 ] || break
      drop; TIDRO_THREADS=$t timed "count_t$t" "${pin[@]}" "$cli" --list="$work/p50.dat" count 1
      drop; TIDRO_THREADS=$t timed "test_t$t" "${pin[@]}" "$cli" --list="$work/p50.dat" --yes test
    done
  done
  local cmds=(count count_nopkg test)
  for t in ${COLD_THREADS:-}; do [ "$cold" = 1 ] && cmds+=("count_t$t" "test_t$t"); done
  for c in "${cmds[@]}"; do
    awk -v s="$name" -v c="$c" -v r="${total[$c]}" -v w="${total[walk]}" -v f="${total[fd]:-0}" \
      -v m="${rss[$c]}" -v k="$n" 'BEGIN {
        printf "%s_%s_50%%  seconds %.3f  walk_seconds %.3f  ratio_to_walk %.2f", s, c, r / k, w / k, r / w
        if (f > 0) printf "  fd_j2_seconds %.3f  ratio_to_fd_j2 %.2f", f / k, r / f
        printf "  peak_mb %.1f\n", m / 1024 }'
  done
  [ -n "${total[fd]:-}" ] && awk -v s="$name" -v f="${total[fd]}" -v w="${total[walk]}" \
    -v fs="${total[fd_stat]}" -v c="${total[count]}" -v t="${total[test]}" -v k="$n" 'BEGIN {
      printf "%s_fd_j2  ratio_to_walk %.2f\n", s, f / w
      printf "%s_fd_j2_stat  seconds %.3f  ratio_to_walk %.2f  count_to_it %.2f  test_to_it %.2f\n",
             s, fs / k, fs / w, c / fs, t / fs }'
  return 0
}

if command -v taskset >/dev/null; then
  series pinned "$rounds" 0
  if [ "${COLD_ROUNDS:-2}" -gt 0 ]; then
    if [ -w /proc/sys/vm/drop_caches ]; then
      series cold "${COLD_ROUNDS:-2}" 1
    else
      echo "cold series skipped: the page cache can be dropped only by root"
    fi
  fi
else
  echo "pinned and cold series skipped: taskset is not installed"
fi
