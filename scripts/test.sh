#!/usr/bin/env bash
# Builds everything and runs every test headless; ends with ctest's summary.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/build.sh"
ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure
