#!/usr/bin/env bash
# Builds everything and runs every test headless, then the client built for
# Windows under Wine: the core's tests, the deployed client against the local
# service, the installer (scripts/test-windows.sh, in build-windows), then the
# whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer,
# leaks included (scripts/test-sanitizers.sh, in build-asan), then a short run
# of each fuzz target. Stops at the first step that fails.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/build.sh"
ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure

WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-$BUILD_DIR-windows} TOVANA_SERVICE=$BUILD_DIR/service/tovana-service "$ROOT/scripts/test-windows.sh"

ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-$BUILD_DIR-asan} "$ROOT/scripts/test-sanitizers.sh"

FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$BUILD_DIR-fuzz} "$ROOT/fuzz/run.sh"
