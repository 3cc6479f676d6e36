# shellcheck shell=bash
# Shared by the benchmark runners (sourced, not run): the sandbox every Tidro run lives in,
# CPU pinning, the alternating series, medians and ranges, ratios and their targets.
#
# A series runs its commands in turns, round after round (each round starting one command
# later), so that every command sees the same machine; it fails at once when a command fails
# or reports other found files than expected. Figures are medians with the min-max range;
# a ratio is taken round by round (A's time in round i over B's in round i), which cancels
# the drift of a shared machine, and its median is held against the target.
#
# Settings the runners read:
#   TIDRO_BENCH_CPUS  CPUs every command is pinned to with taskset (e.g. 0,1 or 0-5); unset:
#                     not pinned
#   TIDRO_BENCH_DIR   parent folder of the sandbox and trees (default /var/tmp; never a RAM
#                     disk: the trash refuses those, and the walk would not meet a disk)

bench_fail() {
  echo "bench: $*" >&2
  exit 1
}

bench_have() { command -v "$1" >/dev/null 2>&1; }

bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

# The CPUs of a list like 0-3,6 one to a line.
bench_expand_cpus() {
  local part
  IFS=, read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
      seq "${part%-*}" "${part#*-}"
    else
      echo "$part"
    fi
  done
}

# bench_setup BUILD_DIR NAME: makes the sandbox $work (the program copied to $work/bin, its
# list, logs, run lock, the registry, HOME and the data folders inside it) and removes it on
# exit. Sets cli (tidro-cli) and gen (bench_count) and the pinning prefix bench_pin.
bench_setup() {
  local build
  build=$(cd "${1:?build folder}" && pwd) || bench_fail "no build folder $1"
  [ -x "$build/bin/tidro-cli" ] || bench_fail "$build/bin/tidro-cli is not built"
  work=$(mktemp -d "${TIDRO_BENCH_DIR:-/var/tmp}/tidro-$2-XXXXXX")
  trap bench_cleanup EXIT
  # A stopped runner leaves no sandbox behind either.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -p "$work/bin" "$work/home" "$work/registry" "$work/out" "$work/none"
  cp "$build/bin/tidro-cli" "$work/bin/"
  [ ! -x "$build/bin/bench_count" ] || cp "$build/bin/bench_count" "$work/bin/"
  cli="$work/bin/tidro-cli"
  gen="$work/bin/bench_count"
  export TIDRO_REGISTRY="$work/registry" HOME="$work/home" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" \
    TMPDIR="$work/home"
  # A drive the runner has not mapped yet is a drive nobody searches.
  export TIDRO_DRIVES="C=$work/none"
  unset XDG_RUNTIME_DIR TIDRO_THREADS
  bench_pin=()
  if [ -n "${TIDRO_BENCH_CPUS:-}" ]; then
    bench_have taskset || bench_fail "TIDRO_BENCH_CPUS is set but taskset is not installed"
    bench_pin=(taskset -c "$TIDRO_BENCH_CPUS")
  fi
}

bench_cleanup() {
  [ -n "${work:-}" ] && [ -d "$work" ] || return 0
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}

bench_header() {
  local pinned="not pinned"
  [ -z "${TIDRO_BENCH_CPUS:-}" ] || pinned="pinned to CPUs $TIDRO_BENCH_CPUS"
  echo "load $(bench_load), $(nproc --all) CPUs in the machine, $pinned," \
    "file system $(df -T "$work" | awk 'NR == 2 {print $2}'), $(id -un)"
}

bench_root() { [ "$(id -u)" = 0 ]; }

# Drops the page cache (a cold start); root only.
bench_drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# bench_cmd [--ok=N,M] [--pin=CPUS] NAME COMMAND...: a command of the next series. Its
# exit status must be 0 (or one of --ok); --pin overrides TIDRO_BENCH_CPUS for it. When a
# function found_NAME exists, the command's standard output is kept and found_NAME, given
# that file, must print bench_expect[NAME]; otherwise the output is thrown away.
declare -A bench_cmds bench_ok bench_cpus bench_expect bench_before
bench_cmd() {
  local ok=0 pin=
  while [[ $1 == --* ]]; do
    case $1 in
      --ok=*) ok=${1#--ok=} ;;
      --pin=*) pin=${1#--pin=} ;;
    esac
    shift
  done
  local name=$1
  shift
  bench_cmds[$name]=$(printf '%q ' "$@")
  bench_ok[$name]=$ok
  bench_cpus[$name]=$pin
}

# bench_series ROUNDS NAME...: runs the named commands in turns. Before each command runs
# bench_before[NAME] (a shell command, not timed; e.g. a fresh copy or a cache drop).
# Leaves the seconds of each run in bench_times[NAME] (one per round, in order) and the
# peak resident memory in kB in bench_rss[NAME].
declare -A bench_times bench_rss
bench_series() {
  local rounds=$1
  shift
  local names=("$@") n=$# i j name s e status pin r
  bench_times=() bench_rss=()
  [ "$rounds" -ge 1 ] || bench_fail "a series needs at least one round"
  for ((i = 0; i < rounds; i++)); do
    for ((j = 0; j < n; j++)); do
      name=${names[$(((i + j) % n))]}
      [ -n "${bench_cmds[$name]:-}" ] || bench_fail "no command $name"
      [ -z "${bench_before[$name]:-}" ] || eval "${bench_before[$name]}"
      pin=()
      if [ -n "${bench_cpus[$name]}" ]; then
        pin=(taskset -c "${bench_cpus[$name]}")
      elif [ ${#bench_pin[@]} -gt 0 ]; then
        pin=("${bench_pin[@]}")
      fi
      local out=/dev/null
      declare -F "found_$name" >/dev/null && out="$work/out/$name"
      status=0
      s=$(date +%s.%N)
      eval "/usr/bin/time -f %M -o \"\$work/rss\" ${pin[*]:+$(printf '%q ' "${pin[@]}")}${bench_cmds[$name]}" \
        >"$out" 2>"$work/err" || status=$?
      e=$(date +%s.%N)
      if [[ ,${bench_ok[$name]}, != *,$status,* ]]; then
        echo "bench: $name failed (exit status $status) in round $((i + 1)):" >&2
        head -5 "$work/err" >&2
        exit 1
      fi
      if [ "$out" != /dev/null ]; then
        local found
        found=$("found_$name" "$out")
        [ "$found" = "${bench_expect[$name]}" ] ||
          bench_fail "$name found $found files in round $((i + 1)), its peers ${bench_expect[$name]}"
      fi
      bench_times[$name]+="$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", e - s }') "
      r=$(tail -n 1 "$work/rss")
      [ "$r" -le "${bench_rss[$name]:-0}" ] || bench_rss[$name]=$r
    done
  done
}

# Median, min and max of numbers given as arguments.
bench_stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

# bench_report [FILES] NAME...: the median time of each command with its range and peak
# memory; with FILES (a number) also files per second.
bench_report() {
  local files=
  [[ ${1:-} =~ ^[0-9]+$ ]] && files=$1 && shift
  local name m lo hi
  for name in "$@"; do
    [ -n "${bench_times[$name]:-}" ] || continue
    # shellcheck disable=SC2086
    read -r m lo hi <<<"$(bench_stats ${bench_times[$name]})"
    printf '  %-16s %8.3f s  (min %.3f, max %.3f, %d runs)  peak %6.1f MB' "$name" "$m" "$lo" \
      "$hi" "$(wc -w <<<"${bench_times[$name]}")" "$(awk -v k="${bench_rss[$name]}" 'BEGIN { print k / 1024 }')"
    [ -z "$files" ] || awk -v f="$files" -v m="$m" 'BEGIN { printf "  %9.0f files/s", f / m }'
    echo
  done
}

# bench_ratio A B [OP LIMIT]: A's time over B's, round by round, median and range; with a
# target (OP is <= or >=) says whether the median holds it. For speeds (files per second)
# give the times the other way round: bench_ratio PEER A '>=' 0.9 reads "A at least 0.9 x
# the peer's speed". Counts the targets missed in bench_short.
bench_short=0
bench_ratio() {
  local a=$1 b=$2 op=${3:-} limit=${4:-} ratios line m lo hi
  [ -n "${bench_times[$a]:-}" ] && [ -n "${bench_times[$b]:-}" ] || return 0
  ratios=$(paste -d' ' <(tr ' ' '\n' <<<"${bench_times[$a]}" | sed '/^$/d') \
    <(tr ' ' '\n' <<<"${bench_times[$b]}" | sed '/^$/d') | awk '{ printf "%.4f\n", $1 / $2 }')
  # shellcheck disable=SC2086
  read -r m lo hi <<<"$(bench_stats $ratios)"
  line=$(printf '  %s / %s  %.2f  (min %.2f, max %.2f)' "$a" "$b" "$m" "$lo" "$hi")
  if [ -n "$op" ]; then
    if awk -v m="$m" -v l="$limit" -v op="$op" 'BEGIN { exit !(op == "<=" ? m <= l : m >= l) }'; then
      line+="  target $op $limit: holds"
    else
      line+="  target $op $limit: falls short"
      bench_short=$((bench_short + 1))
    fi
  fi
  echo "$line"
}

# bench_peak NAME LIMIT_MB: whether the command's peak resident memory stayed below LIMIT_MB.
bench_peak() {
  local kb=${bench_rss[$1]:-0}
  if [ "$kb" -lt $(($2 * 1024)) ]; then
    printf '  %s peak %.1f MB  target < %s MB: holds\n' "$1" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$2"
  else
    printf '  %s peak %.1f MB  target < %s MB: falls short\n' "$1" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$2"
    bench_short=$((bench_short + 1))
  fi
}

# The median of one command's times (for ratios of medians across series).
bench_median() {
  # shellcheck disable=SC2086
  bench_stats ${bench_times[$1]} | cut -d' ' -f1
}

# bench_same_set NAME FILE REFERENCE: fails unless the sorted found files in FILE are those in
# REFERENCE (both one path to a line).
bench_same_set() {
  cmp -s "$2" "$3" && return 0
  echo "bench: $1 finds other files than its peers:" >&2
  diff "$3" "$2" | head -5 >&2
  exit 1
}

# --- The generated trees and the "Temporary files" type every tree runner counts ---

# The type's names for find (the same rules: any case; a protected name is spared).
bench_find_junk=(\( -iname '*.tmp' -o -iname '*.~*' -o -iname '~*' -o -iname '*.^*' -o -iname '*.??$' \)
  -not -iname 'rcveak*.cp$' -not -iname '~desktop' -not -iname '~desktop.*')
# And for fd, one expression on the names with the protected ones left out.
# shellcheck disable=SC2034
bench_fd=$(command -v fdfind || command -v fd || true)
# shellcheck disable=SC2034
bench_fd_junk=(-u -t f -i --one-file-system -E 'rcveak*.cp$' -E '~desktop' -E '~desktop.*'
  '(\.tmp$|\.~|^~|\.\^|\..{2}\$$)')

# bench_tree FILES: sets tree to a generated tree of FILES files ($TIDRO_BENCH_TREE when
# given, made earlier by bench_count generate), prints its figures, maps it as drive C: and
# writes the list $work/temp.dat of the "Temporary files" type.
bench_tree() {
  local files=$1
  if [ -n "${TIDRO_BENCH_TREE:-}" ]; then
    tree=$TIDRO_BENCH_TREE
    [ -d "$tree" ] || bench_fail "no tree $tree"
    [ ! -f "$tree.figures" ] || cat "$tree.figures"
  else
    tree="$work/tree$files"
    "$gen" generate "$tree" "$files" | tee "$tree.figures"
  fi
  export TIDRO_DRIVES="C=$tree"
  rm -f "$work/temp.dat"
  "$cli" --list="$work/temp.dat" --yes add --name "Temporary files" --folder 'C:\' \
    --spec '*.tmp' --spec '*.~*' --spec '~*.*' --spec '*.^*' --spec '*.??$' \
    --protect 'rcveak*.cp$' --protect '~desktop.*' >/dev/null 2>&1
  # The first run of a fresh home writes the summary of the package database's names; the
  # series time the runs after it, as a user's runs are.
  "$cli" --list="$work/temp.dat" count 1 >/dev/null 2>&1 || bench_fail "the first count failed"
}

# The files the type takes, as find sees them: one path below the tree to a line, sorted.
bench_reference() {
  local ok=0
  find "$tree" -xdev -type f "${bench_find_junk[@]}" >"$work/ref.raw" 2>/dev/null || ok=$?
  [ "$ok" = 0 ] || bench_root || [ "$ok" = 1 ] || bench_fail "find failed on $tree"
  sed "s|^$tree/||" "$work/ref.raw" | LC_ALL=C sort >"$work/ref.txt"
  rm -f "$work/ref.raw"
  wc -l <"$work/ref.txt"
}

# The files a test run's log lists (drive C: paths), in the same form.
bench_test_log_set() {
  tr -d '\r' <"$1" | grep '^	C:' | sed 's/^	C:\\//; s|\\|/|g' | LC_ALL=C sort
}

# What a count or test run of tidro-cli says it found or would process.
found_tidro() { awk '/files would be processed|found .* junk files/ { for (i = 1; i < NF; i++) if ($i ~ /^[0-9,]+$/) n = $i } END { gsub(",", "", n); print n }' "$1"; }
