#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the normal build and all CTest programs (GUI tests on the offscreen platform);
#  2. the libraries that need no widgets, built again with AddressSanitizer and
#     UndefinedBehaviorSanitizer, and their tests;
#  3. every libFuzzer target for a short run (clang).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash tools/install-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/veltrax-ccache}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=5G
JOBS="${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen

echo "== normal build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300

echo "== sanitizer build (headless libraries) and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_HEADLESS_ONLY=ON -DVX_SANITIZE=ON -DVX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 300

echo "== fuzz targets (short runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_HEADLESS_ONLY=ON -DVX_FUZZ=ON -DVX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target vx_fuzzers
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"
# Seeds: the small hand-written ones in tests/fuzz-seeds/<target>/ and those
# the build makes from its own images and default records.
build-fuzz/fuzz/fuzz_seeds build-fuzz/seeds
found=0
for f in build-fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=""
  for d in "tests/fuzz-seeds/$name" "build-fuzz/seeds/$name"; do
    [ -d "$d" ] && seeds="$seeds $d"
  done
  # Inputs as long as the largest format (a mouse profile, 43,407 bytes)
  # or the largest seed, whichever is longer.
  max_len=""
  [ -n "$seeds" ] && max_len=$(find $seeds -type f -printf '%s\n' 2>/dev/null | sort -n | tail -n 1)
  [ -n "$max_len" ] && [ "$max_len" -ge 43407 ] || max_len=43407
  echo "-- $name ($FUZZ_SECONDS s, max_len $max_len)"
  "$f" -max_total_time="$FUZZ_SECONDS" -max_len="$max_len" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 2
done
[ "$found" = 1 ] || echo "(no fuzz targets built)"
echo "== all tests passed"
