#!/usr/bin/env bash
# Builds the fuzz targets with clang in $FUZZ_BUILD_DIR (default: build-fuzz)
# and runs each for FUZZ_SECONDS seconds (default 45) or FUZZ_RUNS inputs,
# whichever ends first, starting from its seeds in fuzz/corpus/<target>. Inputs
# that reach new code are kept in $FUZZ_WORK_DIR/<target>, not among the seeds.
# Fails on the first crash, sanitizer report or broken check, and leaves the
# input that caused it in $FUZZ_WORK_DIR.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
WORK=${FUZZ_WORK_DIR:-$BUILD/fuzz-work}
SECONDS_EACH=${FUZZ_SECONDS:-45}
RUNS=${FUZZ_RUNS:-2000000}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTOVANA_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DTOVANA_BUILD_SERVICE=OFF >/dev/null
cmake --build "$BUILD" -j2 --target tovana_fuzzers

declare -A dictionary=([eventstreamreader]=eventstream.dict [authorizationlink]=authorization.dict [callback]=authorization.dict)
for target in eventstreamreader authorizationlink callback; do
  mkdir -p "$WORK/$target"
  log="$WORK/$target.log"
  echo "fuzz_$target: up to ${SECONDS_EACH}s or $RUNS inputs"
  if ! "$BUILD/fuzz/fuzz_$target" -dict="$ROOT/fuzz/${dictionary[$target]}" -max_total_time="$SECONDS_EACH" -runs="$RUNS" -timeout=30 \
      -artifact_prefix="$WORK/$target-" "$WORK/$target" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz_$target failed; the input is in $WORK (log: $log)" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || tail -n 3 "$log"
done
