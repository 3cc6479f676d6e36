#!/usr/bin/env bash
# What sparing the files of installed packages costs a count of the "Temporary files" type,
# in one alternating series: a run of a new user (no summary of the package database's names
# yet: it reads the system's package database and leaves the summary), a later run (the
# summary there, the database unchanged) and a run without a package database
# (TIDRO_PACKAGE_DB at an empty folder); the differences are the database's cost. All three
# must report the same files.
#   bench/run-package-bench.sh BUILD_DIR [ROUNDS] [FILES]     (default: 5 20000)
# Series: a sandbox drive (a generated tree mapped as C:), and, when run as root where bind
# mounts work, a drive whose root is / counted only in a sandbox folder that holds a bind
# mount of /usr/share/doc, a package path on the drive (a count; nothing is removed). The
# program and its files lie in the sandbox (lib.sh).
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
bench_setup "${1:?build folder}" pkgbench
rounds=${2:-5}
files=${3:-20000}
mounted=""
# The sandbox goes only once the bind mount is gone: removing it would reach through.
unmount_and_clean() {
  if [ -n "$mounted" ] && ! umount "$mounted"; then
    echo "bench: $mounted is still mounted: $work left in place" >&2
    return
  fi
  bench_cleanup
}
trap unmount_and_clean EXIT
bench_header
bench_tree "$files" >/dev/null
mkdir -p "$work/no-package-db" "$work/doc"
summary="$XDG_STATE_HOME/tidro/tidro.package-names"
forget_summary() { rm -f "$summary"; }
# series NAME DRIVES TYPE: the three runs, alternating.
series() {
  local name=$1 drives=$2 type=$3 n
  export TIDRO_DRIVES=$drives
  bench_cmd first "$cli" --list="$work/temp.dat" count "$type"
  bench_cmd later "$cli" --list="$work/temp.dat" count "$type"
  bench_cmd nodb env TIDRO_PACKAGE_DB="$work/no-package-db" "$cli" --list="$work/temp.dat" count "$type"
  bench_before[first]=forget_summary
  "$cli" --list="$work/temp.dat" count "$type" >"$work/out/first" 2>&1 || bench_fail "the count failed"
  TIDRO_PACKAGE_DB="$work/no-package-db" "$cli" --list="$work/temp.dat" count "$type" \
    >"$work/out/nodb" 2>&1 || bench_fail "the count failed"
  for n in first later nodb; do
    eval "found_$n() { found_tidro \"\$1\"; }"
  done
  # Without a database nothing is spared as a package's file.
  bench_expect[first]=$(found_tidro "$work/out/first") bench_expect[later]=$(found_tidro "$work/out/first")
  bench_expect[nodb]=$(found_tidro "$work/out/nodb")
  echo "$name: the count finds ${bench_expect[first]} files, ${bench_expect[nodb]} without the" \
    "package database; load $(bench_load)"
  bench_series "$rounds" first later nodb
  bench_report first later nodb
  bench_ratio first nodb
  bench_ratio later nodb
  awk -v f="$(bench_median first)" -v l="$(bench_median later)" -v n="$(bench_median nodb)" \
    'BEGIN { printf "  package database: %.3f s for a new user, %.3f s for a later run\n", f - n, l - n }'
}
series sandbox_drive "C=$tree" 1
if bench_root && mount --bind /usr/share/doc "$work/doc" 2>/dev/null; then
  mounted="$work/doc"
  TIDRO_DRIVES="C=/" "$cli" --list="$work/temp.dat" --yes add --name=Docs --folder="C:${work//\//\\}\\doc" \
    --spec='*.gz' --no-protect >/dev/null 2>&1
  series root_drive_package_path "C=/" 2
  TIDRO_DRIVES="C=/" "$cli" --list="$work/temp.dat" count 2 | grep -E "matched|protected" |
    sed 's/^/  root drive count: /'
else
  echo "root_drive_package_path skipped: needs root and bind mounts"
fi
