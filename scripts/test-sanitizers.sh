#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in $ASAN_BUILD_DIR (default: build-asan) and runs it with leak checking on.
# Any report fails its test: undefined behaviour is fatal at build time
# (-fno-sanitize-recover=undefined), an ASan error aborts, and LeakSanitizer
# turns the exit code of a leaking test into a failure. -O1 keeps the build
# and the tests fast enough; benchmarks are left out.
# Leaks of third-party libraries only are suppressed, by name, in
# fuzz/lsan-suppressions.txt. Those names need the slow unwinder: the fast one
# stops at the first Qt frame (Qt has no frame pointers), which also left our
# own frames out of every report.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASAN_DIR=${ASAN_BUILD_DIR:-$ROOT/build-asan}
"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$ASAN_DIR" -G Ninja -DTOVANA_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 -DTOVANA_BUILD_BENCHMARKS=OFF
cmake --build "$ASAN_DIR" -j2
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=16 \
  LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ASAN_DIR" -j2 --output-on-failure
