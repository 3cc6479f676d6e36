#!/usr/bin/env bash
# The walk against its peers on generated trees (links, loops, hidden and unreadable folders,
# about 10 % junk names), each size measured in one series of rounds on a warm cache, every
# round taking its turn with each command:
#   bare      find TREE -xdev                      (one bare walk)
#   iname     find TREE -xdev -type f -iname ...   (the "Temporary files" patterns)
#   fd        fd -j2 with the same patterns        (when fdfind or fd is installed)
#   count     bench_count count TREE               (Tidro's count of "Temporary files")
#   run       tidro-cli --yes test --defaults      (a whole test run; it removes nothing)
# and prints the mean times, the ratios and the peak resident memory.
#   bench/run-walk-bench.sh BUILD_DIR [ROUNDS] [FILES...]     (default: 5 200000 1000000)
# BUILD_DIR is a Release build with tidro-cli and bench_count. The trees lie in a temporary
# folder mapped as drive C:; the program, its logs, the registry, HOME and the data folders
# lie in a sandbox beside them, so no real drive is searched.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
rounds=${2:-5}
shift $(($# > 1 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
work=$(mktemp -d /tmp/tidro-walkbench-XXXXXX)
cleanup() {
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/home" "$work/registry"
cp "$build/bin/tidro-cli" "$build/bin/bench_count" "$work/bin/"
export TIDRO_REGISTRY="$work/registry" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/home"
# The program's logs and run lock stay in the sandbox too.
export XDG_STATE_HOME="$work/home/.local/state"
unset XDG_RUNTIME_DIR
echo "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $rounds rounds"

iname=(-iname '*.tmp' -o -iname '*.~*' -o -iname '~*' -o -iname '*.^*' -o -iname '*.??$')
# The same patterns as one expression for fd, on the names alone.
fd=$(command -v fdfind || command -v fd || true)
fd_regex='(\.tmp$|\.~|^~|\.\^|\..{2}\$$)'
# Runs a command of the series, adding its seconds to total[NAME] and keeping its peak
# resident memory in rss[NAME].
declare -A total rss
measure() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  total[$name]=$(awk -v t="${total[$name]:-0}" -v s="$start" -v e="$end" 'BEGIN { print t + e - s }')
  local r
  r=$(tail -n 1 "$work/rss")
  [ "$r" -gt "${rss[$name]:-0}" ] && rss[$name]=$r
  return 0
}

for files in "${sizes[@]}"; do
  tree="$work/tree$files"
  "$work/bin/bench_count" generate "$tree" "$files"
  export TIDRO_DRIVES="C=$tree"
  # The counts agree before anything is timed.
  find_count=$(find "$tree" -xdev -type f \( "${iname[@]}" \) 2>/dev/null | wc -l)
  tidro_count=$("$work/bin/bench_count" count "$tree" | awk '/^folders/ {print $4}')
  if [ "$find_count" != "$tidro_count" ]; then
    echo "MISMATCH: find matched $find_count, Tidro matched $tidro_count" >&2
    exit 1
  fi
  fd_cmd=()
  if [ -n "$fd" ]; then
    fd_cmd=("$fd" -j2 -u -t f -i --one-file-system "$fd_regex" "$tree")
    # fd says so (and fails) where a folder is unreadable, as find does.
    fd_count=$({ "${fd_cmd[@]}" 2>/dev/null || true; } | wc -l)
    [ "$fd_count" = "$find_count" ] || echo "note: fd matched $fd_count, find $find_count" >&2
  fi
  find "$tree" -xdev >/dev/null 2>&1 || true
  find "$tree" -xdev >/dev/null 2>&1 || true
  total=() rss=()
  for ((i = 0; i < rounds; i++)); do
    measure bare find "$tree" -xdev
    measure iname find "$tree" -xdev -type f \( "${iname[@]}" \)
    [ -n "$fd" ] && measure fd "${fd_cmd[@]}"
    measure count "$work/bin/bench_count" count "$tree"
    measure run "$work/bin/tidro-cli" --yes test --defaults
  done
  lines=$(find "$work/bin" "$work/home" -name '*.TEST.TXT' -exec cat {} + | grep -c "^	" || true)
  awk -v n="$rounds" -v f="$files" -v m="$find_count" -v l="$lines" \
    -v b="${total[bare]}" -v i="${total[iname]}" -v c="${total[count]}" -v r="${total[run]}" \
    -v fdt="${total[fd]:-0}" \
    -v rb="${rss[bare]}" -v ri="${rss[iname]}" -v rc="${rss[count]}" -v rr="${rss[run]}" 'BEGIN {
    printf "files %d: matched %d, test log file lines %s\n", f, m, l
    printf "  seconds: bare walk %.3f, find -iname %.3f, count %.3f, test run %.3f\n", b/n, i/n, c/n, r/n
    printf "  count / find -iname %.2f (target <= 0.5)\n", c/i
    printf "  count / bare walk %.2f (target <= 1.2)\n", c/b
    printf "  test run / bare walk %.2f (target <= 1.5)\n", r/b
    if (fdt > 0) printf "  fd -j2 %.3f s: count / fd %.2f, test run / fd %.2f, fd / bare walk %.2f\n", fdt/n, c/fdt, r/fdt, fdt/b
    printf "  peak RSS kB: bare walk %d, find -iname %d, count %d, test run %d\n", rb, ri, rc, rr
  }'
  chmod -R u+rwx "$tree"
  rm -rf "$tree"
  find "$work/bin" "$work/home" -name '*.TEST.TXT' -delete
done
