#!/usr/bin/env bash
# A clean-up by each method against the tools that remove the same files, on trees of small
# files, every command pinned to the same two cores (taskset) on a warm cache:
#   recycle   tidro-cli clean, a type whose method is the Recycle Bin (the desktop's trash)
#   hold      tidro-cli clean, a type whose method is the holding folder
#   delete    tidro-cli clean, a type whose method is permanent deletion
#   rm        rm -rf TREE
#   find      find TREE -delete
#   gio       gio trash FILE...           (every file named, as the clean-up takes them)
#   trashput  trash-put FILE...           (trash-cli; left out when it is not installed)
# Each round makes a fresh copy of the tree for every command (not timed, written to disk
# with sync), and the commands take their turns within each round, so that every command
# sees the same machine. Prints files per second and the ratios to the peers.
#   bench/run-cleanup-bench.sh BUILD_DIR [ROUNDS] [FILES...]    (default: 3 20000 100000)
# BUILD_DIR holds a Release build of tidro-cli. The trees, the program, its list and log, the
# registry, HOME and the data folders (so the trash every command fills) all lie in a
# temporary folder, which must be on a disk file system (the trash refuses RAM disks):
# TIDRO_BENCH_DIR names its parent (default /var/tmp). TIDRO_BENCH_CPUS names the cores
# (default 0,1). TIDRO_BENCH_COMMANDS chooses the commands (default all of the above).
# TIDRO_BENCH_BEFORE names a second build folder whose tidro-cli takes its turns too, as
# recycle-before, hold-before and delete-before, for a before-and-after in one series.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
rounds=${2:-3}
shift $(($# > 1 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 100000)
cpus=${TIDRO_BENCH_CPUS:-0,1}
read -r -a commands <<<"${TIDRO_BENCH_COMMANDS:-recycle hold delete rm find gio trashput}"
work=$(mktemp -d "${TIDRO_BENCH_DIR:-/var/tmp}/tidro-cleanbench-XXXXXX")
cleanup() {
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
have() { command -v "$1" >/dev/null 2>&1; }
mkdir -p "$work/bin" "$work/home" "$work/registry"
cp "$build/bin/tidro-cli" "$work/bin/"
before=${TIDRO_BENCH_BEFORE:+$(cd "$TIDRO_BENCH_BEFORE" && pwd)}
if [ -n "$before" ]; then
  mkdir -p "$work/before"
  cp "$before/bin/tidro-cli" "$work/before/"
  commands+=(recycle-before hold-before delete-before)
fi
export TIDRO_REGISTRY="$work/registry" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_STATE_HOME="$work/home/.local/state" TMPDIR="$work/home"
# No desktop session: gio works on the trash folders itself.
unset DBUS_SESSION_BUS_ADDRESS
export GIO_USE_VFS=local
trash="$XDG_DATA_HOME/Trash"
cli="$work/bin/tidro-cli"
echo "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, pinned to cores $cpus, $rounds rounds"
echo "file system of the trees: $(df -T "$work" | awk 'NR == 2 {print $2}')"

# The list: one type per method, each searching drive C: for *.tmp.
list="$work/bench.DAT"
for method in recycle hold delete; do
  "$cli" --list="$list" --yes add --name "$method" --folder 'C:\' --spec '*.tmp' \
    --method "$method" >/dev/null
done

# Makes a tree of FILES files of 4 bytes each, 100 to a folder, in folders two levels deep.
make_tree() {
  local root=$1 files=$2 i=0 d n k
  while [ "$i" -lt "$files" ]; do
    d="$root/d$((i / 10000))/e$((i / 100))"
    mkdir -p "$d"
    n=$((files - i < 100 ? files - i : 100))
    (cd "$d" && for ((k = i; k < i + n; k++)); do echo "f$k.tmp"; done | xargs sh -c 'printf junk | tee "$@" >/dev/null' tee)
    i=$((i + n))
  done
}

run_one() {
  local name=$1 copy=$2 cli=$cli
  if [[ $name == *-before ]]; then
    cli="$work/before/tidro-cli"
    name=${name%-before}
  fi
  case $name in
    recycle) TIDRO_DRIVES="C=$copy" taskset -c "$cpus" "$cli" --list="$list" --yes clean --type=1 ;;
    hold) TIDRO_DRIVES="C=$copy" taskset -c "$cpus" "$cli" --list="$list" --yes clean --type=2 ;;
    delete) TIDRO_DRIVES="C=$copy" taskset -c "$cpus" "$cli" --list="$list" --yes clean --type=3 ;;
    rm) taskset -c "$cpus" rm -rf "$copy" ;;
    find) taskset -c "$cpus" find "$copy" -delete ;;
    gio) find "$copy" -type f -print0 | taskset -c "$cpus" xargs -0 gio trash ;;
    trashput) find "$copy" -type f -print0 | taskset -c "$cpus" xargs -0 trash-put ;;
  esac
}

# What must be left of a copy once a command is done: nothing of the files.
left_over() {
  [ -d "$1" ] || {
    echo 0
    return
  }
  find "$1" -name '*.tmp' -not -path '*Tidro$$$.$$$*' | wc -l
}

declare -A total
for files in "${sizes[@]}"; do
  template="$work/template$files"
  make_tree "$template" "$files"
  active=()
  for name in "${commands[@]}"; do
    case $name in
      gio) have gio || { echo "gio not installed: left out" && continue; } ;;
      trashput) have trash-put || { echo "trash-put not installed: left out" && continue; } ;;
    esac
    active+=("$name")
  done
  total=()
  for ((i = 0; i < rounds; i++)); do
    for name in "${active[@]}"; do
      copy="$work/copy"
      rm -rf "$copy" "$trash"
      cp -a "$template" "$copy"
      sync
      start=$(date +%s.%N)
      run_one "$name" "$copy" >/dev/null 2>"$work/err" || true
      end=$(date +%s.%N)
      left=$(left_over "$copy")
      if [ "$left" -ne 0 ]; then
        echo "$name left $left of $files files behind:" >&2
        head -5 "$work/err" >&2
        exit 1
      fi
      total[$name]=$(awk -v t="${total[$name]:-0}" -v s="$start" -v e="$end" 'BEGIN { print t + e - s }')
    done
  done
  rm -rf "$work/copy" "$trash" "$template"
  find "$work/bin" "$work/home" -name '*.LOG.TXT' -delete
  echo "files $files:"
  for name in "${active[@]}"; do
    awk -v n="$rounds" -v f="$files" -v t="${total[$name]}" -v c="$name" \
      'BEGIN { printf "  %-14s %8.3f s %9.0f files/s\n", c, t / n, f * n / t }'
  done
  ratio() {  # NAME PEER: how many times as fast as the peer
    [ -n "${total[$1]:-}" ] && [ -n "${total[$2]:-}" ] || return 0
    awk -v a="${total[$1]}" -v b="${total[$2]}" -v x="$1" -v y="$2" -v want="$3" \
      'BEGIN { printf "  %s / %s speed %.2f%s\n", x, y, b / a, want }'
  }
  for method in recycle hold delete; do
    ratio "$method" "$method-before" ""
  done
  ratio recycle gio " (target >= 1.0)"
  ratio recycle trashput ""
  ratio recycle rm ""
  ratio hold rm " (target >= 0.9)"
  ratio hold find ""
  ratio delete rm " (target >= 0.9)"
  ratio delete find ""
done
