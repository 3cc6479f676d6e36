#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers (list file and recovery copy, settings
# file, registry files, version block, ELF section reader) with Clang in build-fuzz and runs
# each for SECONDS seconds (default 30) on a copy of its seed corpus in fuzz/corpus. Fails
# when any target crashes, hangs or asks for too much memory; the input that did it is kept
# in build-fuzz/fuzz-findings/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$top/build-fuzz"
targets=(listfile inifile regstore versioninfo elfsection)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIDRO_FUZZ=ON -DTIDRO_WERROR=ON -DTIDRO_BUILD_TESTS=OFF -DTIDRO_BUILD_BENCH=OFF \
  -DTIDRO_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tidro_fuzzers

failed=()
for t in "${targets[@]}"; do
  # New inputs go to a scratch copy, never into the committed corpus.
  work="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp "$top/fuzz/corpus/$t"/* "$work"/
  echo "== fuzz_$t for ${seconds}s"
  log="$build/fuzz-$t.log"
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
    -malloc_limit_mb=128 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' \
      "$log" || true
    echo "corpus: $(find "$work" -type f | wc -l) inputs, $(cat "$work"/* | wc -c) bytes"
  else
    tail -n 40 "$log"
    echo "fuzz_$t FAILED; inputs in $findings, log in $log"
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no faults found"
