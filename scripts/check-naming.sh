#!/usr/bin/env bash
# Checks the naming rules of .clang-tidy (CONTRIBUTING.md) over the sources of src/ that a
# build compiles, with clang-tidy and the build's compile_commands.json.
#   check-naming.sh [--fix] [BUILD] [FILE ...]
# BUILD is a configured build folder (default: build); a MinGW-w64 build folder checks the
# Windows sources. Given files (sources or headers), only they and the headers of the same
# name are checked. --fix renames what breaks a rule, in the declarations and every use. The
# whole of src/ takes a few minutes (each source is parsed as the compiler parses it), so the
# test script leaves it out. TIDRO_JOBS sets how many sources are read at once (2).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
build=${1:-build}
[ $# -gt 0 ] && shift
case "$build" in /*) ;; *) build="$top/$build" ;; esac
db="$build/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "no $db: configure the build with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
apply=$(command -v clang-apply-replacements-14 || command -v clang-apply-replacements || true)
if [ -z "$tidy" ] || { [ $fix = 1 ] && [ -z "$apply" ]; }; then
  echo "clang-tidy is missing: scripts/setup-deps.sh test installs it" >&2
  exit 2
fi

# The C++ sources the build compiles (generated ones left out), or the files asked for.
mapfile -t known < <(grep -o "\"file\": *\"$top/src/[^\"]*\.cpp\"" "$db" |
                     sed 's/.*: *"//; s/"$//' | sort -u)
if [ $# -gt 0 ]; then
  files=()
  stems=()
  for f in "$@"; do
    case "$f" in /*) ;; *) f="$top/$f" ;; esac
    stem=$(printf '%s' "${f%.*}" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    case "$f" in
      *.h) stems+=("$stem") ;;
      *)
        if ! printf '%s\n' "${known[@]}" | grep -qxF "$f"; then
          echo "not a source of $build: $f" >&2
          exit 2
        fi
        files+=("$f")
        stems+=("$stem") ;;
    esac
  done
  # Headers alone are read through every source.
  [ ${#files[@]} -gt 0 ] || files=("${known[@]}")
  headers="^($(IFS='|'; echo "${stems[*]}"))\\.h\$"
else
  files=("${known[@]}")
  headers="^$top/src/"
fi
[ ${#files[@]} -gt 0 ] || { echo "no sources of src/ in $db" >&2; exit 2; }

# A MinGW-w64 build is parsed for its target, with the cross compiler's own C++ and
# Windows headers (its intrinsics are its own, not clang's).
extra=""
if grep -q 'mingw32' "$db"; then
  cc=$(grep -m1 -o '"command": *"[^ "]*' "$db" | sed 's/.*"//')
  extra="--extra-arg=--target=x86_64-w64-mingw32"
  while read -r dir; do
    extra+=$'\n'"--extra-arg=-isystem$dir"
  done < <("$cc" -xc++ -E -v - </dev/null 2>&1 |
           sed -n '/search starts here:/,/End of search list/{s/^ //p}' |
           grep -E '/c\+\+|mingw32/include$')
fi

jobs=${TIDRO_JOBS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export top build headers tidy fix work extra
run_one() {
  local name
  name=$(printf '%s' "${1#"$top"/}" | tr / _)
  local args=(-p "$build" --quiet --config-file="$top/.clang-tidy" --header-filter="$headers"
              --extra-arg=-Wno-unknown-warning-option)
  [ -n "$extra" ] && mapfile -t -O ${#args[@]} args <<<"$extra"
  [ "$fix" = 1 ] && args+=(--export-fixes="$work/$name.yaml")
  "$tidy" "${args[@]}" "$1" >"$work/$name.log" 2>&1 || true
}
export -f run_one
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

# A header is read by many sources: each finding is told once.
found=$(cat "$work"/*.log | grep -E '(warning|error): ' | grep -E 'identifier-naming|error: ' |
        sed "s|^$top/||" | sort -u || true)
if [ $fix = 1 ]; then
  "$apply" "$work"
  # clang-tidy 14 writes a capture default ([&], [=]) over with the one name it renamed.
  for f in $(git -C "$top" diff --name-only -- src); do
    for d in '[&]' '[=]'; do
      before=$(git -C "$top" show "HEAD:$f" 2>/dev/null | grep -cF "$d" || true)
      if [ "$before" != "$(grep -cF "$d" "$top/$f" || true)" ]; then
        echo "$f: a lambda's $d was rewritten as a list of names: put it back, run again" >&2
      fi
    done
  done
  [ -z "$found" ] || printf '%s\n' "$found" | grep -v 'identifier-naming' >&2 || true
  echo "renamed for $(printf '%s' "$found" | grep -c 'identifier-naming' || true) findings;" \
       "run it again without --fix for what is left"
  exit 0
fi
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  exit 1
fi
