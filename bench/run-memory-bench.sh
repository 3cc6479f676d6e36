#!/usr/bin/env bash
# Peak memory and time of test runs whose list matches 1 %, 50 % and 100 % of a generated
# tree, each against a bare walk of the same warm tree (find -xdev), measured alternately;
# then count and test run pinned to two cores (threads taken from the CPUs the process may
# use: TIDRO_THREADS unset) against the bare walk pinned the same way.
#   bench/run-memory-bench.sh BUILD_DIR [FILES] [ROUNDS] [TREE_DIR]
# FILES defaults to 1000000; give a smaller number for a quick look. The tree, the program,
# its log, the registry, HOME and the data folder all lie in a sandbox (the tree mapped as
# drive C:), so no real drive is searched.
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
echo "last test log lines $(grep -c "^	" "$work/bin/tidro.TEST.TXT" || true)"

# Pinned to two cores.
if command -v taskset >/dev/null; then
  total=() rss=()
  for ((i = 0; i < rounds; i++)); do
    timed walk_count taskset -c 0,1 find "$tree" -xdev
    timed count taskset -c 0,1 "$cli" --list="$work/p50.dat" count 1
    timed walk_test taskset -c 0,1 find "$tree" -xdev
    timed test taskset -c 0,1 "$cli" --list="$work/p50.dat" --yes test
  done
  for c in count test; do
    awk -v c="$c" -v r="${total[$c]}" -v w="${total[walk_$c]}" -v m="${rss[$c]}" \
      -v k="$rounds" 'BEGIN {
        printf "pinned_%s_50%%  seconds %.3f  walk_seconds %.3f  ratio_to_walk %.2f  peak_mb %.1f\n",
               c, r / k, w / k, r / w, m / 1024 }'
  done
else
  echo "pinned series skipped: taskset is not installed"
fi
