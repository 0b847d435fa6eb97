#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in $ASAN_BUILD_DIR (default: build-asan) and runs it with leak checking on.
# -O1 keeps the build and the tests fast enough; benchmarks are left out.
# Leaks of third-party libraries only are suppressed, by name, in
# fuzz/lsan-suppressions.txt.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASAN_DIR=${ASAN_BUILD_DIR:-$ROOT/build-asan}
"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$ASAN_DIR" -G Ninja -DTOVANA_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 -DTOVANA_BUILD_BENCHMARKS=OFF
cmake --build "$ASAN_DIR" -j2
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ASAN_DIR" -j2 --output-on-failure
