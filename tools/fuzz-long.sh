#!/usr/bin/env bash
# Runs every libFuzzer target for a given time and prints, per target, the
# executions, the coverage (edges) and the features libFuzzer reached.
#
#   tools/fuzz-long.sh TARGET_SECONDS [TARGET...]
#
# Builds the fuzz targets (clang) in build-fuzz like tools/test.sh, makes
# the seed corpora, and keeps each target's corpus in build-fuzz/corpus/
# so that a later run goes on from there. Without names, every target runs.
# FUZZ_NO_BUILD=1 runs the targets already built as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?usage: tools/fuzz-long.sh TARGET_SECONDS [TARGET...]}"
shift
JOBS="${JOBS:-$(nproc)}"

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVX_HEADLESS_ONLY=ON -DVX_FUZZ=ON -DVX_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target vx_fuzzers >/dev/null
fi
build-fuzz/fuzz/fuzz_seeds build-fuzz/seeds

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz/*_fuzz; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi

mkdir -p build-fuzz/logs
printf '%-26s %12s %10s %10s %8s %s\n' target executions exec/s coverage features result
for name in "${targets[@]}"; do
  f="build-fuzz/fuzz/$name"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=""
  for d in "tests/fuzz-seeds/$name" "build-fuzz/seeds/$name"; do
    [ -d "$d" ] && seeds="$seeds $d"
  done
  max_len=""
  [ -n "$seeds" ] && max_len=$(find $seeds -type f -printf '%s\n' 2>/dev/null | sort -n | tail -n 1)
  [ -n "$max_len" ] && [ "$max_len" -ge 43407 ] || max_len=43407
  log="build-fuzz/logs/$name.log"
  result=ok
  "$f" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 "$corpus" $seeds >"$log" 2>&1 || result=FAILED
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  printf '%-26s %12s %10s %10s %8s %s\n' "$name" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$result"
done
