#!/usr/bin/env bash
# Builds the Windows installer tovana-<version>-win64.exe: an optimised
# cross build without tests in $WINDOWS_BUILD_DIR (default:
# build-windows-package, see scripts/build-windows.sh), then CPack's NSIS
# generator. Prints the path of the installer.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${WINDOWS_BUILD_DIR:-$ROOT/build-windows-package}

WINDOWS_BUILD_DIR=$BUILD_DIR "$ROOT/scripts/build-windows.sh" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
rm -f "$BUILD_DIR"/tovana-*-win64.exe
(cd "$BUILD_DIR" && cpack >/dev/null)
ls "$BUILD_DIR"/tovana-*-win64.exe
