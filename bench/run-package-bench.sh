#!/usr/bin/env bash
# Times counts of the "Temporary files" type run by run, to show what sparing the files of
# installed packages costs each run: the first run of a user reads the system's package
# database and leaves the summary of its names; later runs read only that summary while the
# database is unchanged. Each series runs with the system's database and without one
# (TIDRO_PACKAGE_DB at an empty folder); the difference is the database's cost.
#   bench/run-package-bench.sh BUILD_DIR [RUNS] [FILES]
# Series: a sandbox drive (a generated tree mapped as C:), and, when run as root where bind
# mounts work, a drive whose root is / counted only in a sandbox folder that holds a bind
# mount of /usr/share/doc, a package path on the drive (a count; nothing is removed). The
# program, its files, the registry, HOME and the data folder lie in a sandbox.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
files=${3:-20000}
work=$(mktemp -d /tmp/tidro-pkgbench-XXXXXX)
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" || true
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bin/bench_count" generate "$work/tree" "$files" >/dev/null
mkdir -p "$work/bin" "$work/home" "$work/registry" "$work/no-package-db" "$work/doc"
cp "$build/bin/tidro-cli" "$work/bin/"
export TIDRO_REGISTRY="$work/registry" HOME="$work/home" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/home"
summary="$XDG_DATA_HOME/tidro/tidro.package-names"
cli() { "$work/bin/tidro-cli" --list="$work/bin/tidro.DAT" "$@"; }
seconds() {
  local s e
  s=$(date +%s.%N)
  cli count "$@" >/dev/null 2>&1 || true
  e=$(date +%s.%N)
  awk -v a="$s" -v b="$e" 'BEGIN { printf " %.3f", b - a }'
}
# series NAME DRIVES TYPE: the runs with the system's database (the first without a summary),
# then as many without a database.
series() {
  local name=$1 drives=$2 type=$3 i
  rm -f "$summary"
  printf '%s_load %s\n%s_runs_seconds' "$name" "$(cut -d' ' -f1 /proc/loadavg)" "$name"
  for ((i = 0; i < runs; i++)); do TIDRO_DRIVES=$drives seconds "$type"; done
  printf '\n%s_without_package_db_seconds' "$name"
  for ((i = 0; i < runs; i++)); do
    TIDRO_PACKAGE_DB="$work/no-package-db" TIDRO_DRIVES=$drives seconds "$type"
  done
  printf '\n'
}
cli --yes add --name=Temporary --folder='C:\' --spec='*.tmp' --no-protect \
  >/dev/null
find "$work/tree" -xdev >/dev/null
series sandbox_drive "C=$work/tree" 1
if [ "$(id -u)" = 0 ] && mount --bind /usr/share/doc "$work/doc" 2>/dev/null; then
  mounted="$work/doc"
  cli --yes add --name=Docs --folder="C:${work//\//\\}\\doc" --spec='*.gz' --no-protect \
    >/dev/null
  series root_drive_package_path "C=/" 2
  TIDRO_DRIVES="C=/" cli count 2 | grep -E "matched|protected" | sed 's/^/root_drive_count: /'
else
  echo "root_drive_package_path skipped: needs root and bind mounts"
fi
