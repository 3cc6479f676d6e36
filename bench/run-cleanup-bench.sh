#!/usr/bin/env bash
# A clean-up by each method against the tools that remove the same files, on trees of small
# files on a warm cache:
#   recycle   tidro-cli clean, a type whose method is the Recycle Bin (the desktop's trash)
#   hold      tidro-cli clean, a type whose method is the holding folder
#   delete    tidro-cli clean, a type whose method is permanent deletion
#   rm        rm -rf TREE
#   find      find TREE -delete
#   gio       gio trash FILE...           (every file named, as the clean-up takes them)
#   trashput  trash-put FILE...           (trash-cli; left out when it is not installed)
# Every command gets a fresh copy of the tree before it runs (not timed, written to disk with
# sync) and must leave none of its files; the commands take their turns in one alternating
# series. Prints files per second and the speed ratios to the peers with their targets.
#   bench/run-cleanup-bench.sh BUILD_DIR [ROUNDS] [FILES...]    (default: 5 20000 100000)
# The trees are of a fixed shape, 100 files of 4 bytes to a folder, two levels deep, so that
# the figures stay comparable from one version to the next. The trees, the program, its list
# and log, the registry, HOME and the data folders (so the trash every command fills) all
# lie in the sandbox (see lib.sh: TIDRO_BENCH_DIR, which must not be a RAM disk, and
# TIDRO_BENCH_CPUS; this runner pins to 0,1 unless told otherwise). TIDRO_BENCH_COMMANDS
# chooses the commands (default all of the above). TIDRO_BENCH_BEFORE names a second build
# folder whose tidro-cli takes its turns too, as recycle-before, hold-before and
# delete-before, for a before-and-after in one series.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
TIDRO_BENCH_CPUS=${TIDRO_BENCH_CPUS-0,1}
bench_setup "${1:?build folder}" cleanbench
rounds=${2:-5}
shift $(($# > 1 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 100000)
read -r -a commands <<<"${TIDRO_BENCH_COMMANDS:-recycle hold delete rm find gio trashput}"
if [ -n "${TIDRO_BENCH_BEFORE:-}" ]; then
  mkdir -p "$work/before"
  cp "$(cd "$TIDRO_BENCH_BEFORE" && pwd)/bin/tidro-cli" "$work/before/"
  commands+=(recycle-before hold-before delete-before)
fi
# No desktop session: gio works on the trash folders itself.
unset DBUS_SESSION_BUS_ADDRESS
export GIO_USE_VFS=local
trash="$XDG_DATA_HOME/Trash"
copy="$work/copy"
export TIDRO_DRIVES="C=$copy"
mkdir -p "$copy"
bench_header
echo "rounds $rounds"

# The list: one type per method, each searching drive C: for *.tmp.
list="$work/bench.DAT"
for method in recycle hold delete; do
  "$cli" --list="$list" --yes add --name "$method" --folder 'C:\' --spec '*.tmp' \
    --method "$method" >/dev/null
done
# The first run of a fresh home writes the summary of the package database's names.
"$cli" --list="$list" count 1 >/dev/null 2>&1 || bench_fail "the first count failed"

# Makes a tree of FILES files of 4 bytes each, 100 to a folder, in folders two levels deep.
make_tree() {
  python3 - "$1" "$2" <<'EOF'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    if i % 100 == 0:
        folder = os.path.join(root, "d%d" % (i // 10000), "e%d" % (i // 100))
        os.makedirs(folder)
    with open(os.path.join(folder, "f%d.tmp" % i), "w") as f:
        f.write("junk")
EOF
}

# What is left of a copy once a command is done: must be none of its files.
left_over() {
  [ -d "$copy" ] || {
    echo 0
    return
  }
  find "$copy" -name '*.tmp' -not -path '*Tidro$$$.$$$*' | wc -l
}
fresh_copy() {
  rm -rf "$copy" "$trash"
  cp -a "$template" "$copy"
  sync
}

active=()
for name in "${commands[@]}"; do
  exe=$cli
  [[ $name != *-before ]] || exe="$work/before/tidro-cli"
  case ${name%-before} in
    recycle) bench_cmd "$name" "$exe" --list="$list" --yes clean --type=1 ;;
    hold) bench_cmd "$name" "$exe" --list="$list" --yes clean --type=2 ;;
    delete) bench_cmd "$name" "$exe" --list="$list" --yes clean --type=3 ;;
    rm) bench_cmd rm rm -rf "$copy" ;;
    find) bench_cmd find find "$copy" -delete ;;
    gio)
      bench_have gio || { echo "gio not installed: left out" && continue; }
      bench_cmd gio sh -c 'find "$1" -type f -print0 | xargs -0 gio trash' sh "$copy"
      ;;
    trashput)
      bench_have trash-put || { echo "trash-put not installed: left out" && continue; }
      bench_cmd trashput sh -c 'find "$1" -type f -print0 | xargs -0 trash-put' sh "$copy"
      ;;
    *) bench_fail "no command $name" ;;
  esac
  bench_before[$name]=fresh_copy
  eval "found_$name() { left_over; }"
  bench_expect[$name]=0
  active+=("$name")
done

for files in "${sizes[@]}"; do
  template="$work/template$files"
  make_tree "$template" "$files"
  echo
  echo "== files $files, load $(bench_load):"
  bench_series "$rounds" "${active[@]}"
  rm -rf "$copy" "$trash" "$template"
  find "$work/bin" "$work/home" -name '*.LOG.TXT' -delete
  bench_report "$files" "${active[@]}"
  # A speed ratio: the peer's time over the method's.
  for method in recycle hold delete; do bench_ratio "$method-before" "$method"; done
  bench_ratio gio recycle '>=' 1.0
  bench_ratio trashput recycle
  bench_ratio rm recycle
  bench_ratio rm hold '>=' 0.9
  bench_ratio find hold
  bench_ratio rm delete '>=' 0.9
  bench_ratio find delete
done
echo
echo "(a ratio above is PEER / METHOD in time: the method's speed in multiples of the peer's)"
echo "targets falling short: $bench_short"
