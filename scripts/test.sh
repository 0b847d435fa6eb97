#!/usr/bin/env bash
# Builds everything and runs every test headless, then a short run of each
# fuzz target. Stops at the first step that fails. The sanitizer build runs
# apart (scripts/test-sanitizers.sh) until its open findings are fixed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/build.sh"
ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure

FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$BUILD_DIR-fuzz} "$ROOT/fuzz/run.sh"
