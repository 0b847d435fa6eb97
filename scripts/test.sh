#!/usr/bin/env bash
# Builds everything and runs every test headless; then the same tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzz target. Stops at the first step that fails.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/build.sh"
ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure

# Sanitizers: -O1 keeps the build and the tests fast enough; benchmarks are
# left out. Leaks fail a test too, except those of the third-party libraries
# listed in the suppressions file.
ASAN_DIR=${ASAN_BUILD_DIR:-$BUILD_DIR-asan}
cmake -S "$ROOT" -B "$ASAN_DIR" -G Ninja -DTOVANA_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 -DTOVANA_BUILD_BENCHMARKS=OFF
cmake --build "$ASAN_DIR" -j2
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ASAN_DIR" -j2 --output-on-failure

FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$BUILD_DIR-fuzz} "$ROOT/fuzz/run.sh"
