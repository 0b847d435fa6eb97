#!/usr/bin/env bash
# Builds the Debian package tovana_<version>_<arch>.deb: an optimised build
# without tests in $BUILD_DIR (default: build-package), then CPack. Prints the
# path of the package.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-package}

"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$BUILD_DIR" -j2
rm -f "$BUILD_DIR"/tovana_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$BUILD_DIR"/tovana_*.deb
