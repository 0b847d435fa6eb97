#!/usr/bin/env bash
# Cross-builds the client and the core's tests for Windows x86_64 with
# Debian's MinGW-w64 against the Qt SDK for Windows, into $WINDOWS_BUILD_DIR
# (default: build-windows), then deploys the client into
# $WINDOWS_BUILD_DIR/deploy: tovana.exe with every DLL, plugin and QML module
# it loads and the licences, a folder that runs as it is on Windows. The SDK's
# archives come from $TOVANA_WIN_SDK (default: ../shared/win-sdk beside the
# repository) and are unpacked once into $WINDOWS_BUILD_DIR/sdk. Debian's own
# Qt provides the host tools (moc, rcc, qmlimportscanner). Arguments are
# passed on to CMake's configure step.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${WINDOWS_BUILD_DIR:-$ROOT/build-windows}
SDK_ARCHIVES=${TOVANA_WIN_SDK:-$ROOT/../shared/win-sdk}
SDK=$BUILD_DIR/sdk

"$ROOT/scripts/deps.sh"
PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 nsis)
missing=()
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Qt Quick comes on top of the base; the core's window host needs it.
archives=("$SDK_ARCHIVES/qt6.4.2-mingw-w64-base.tar.xz" "$SDK_ARCHIVES/qt6.4.2-mingw-w64-quick.tar.xz")
for archive in "${archives[@]}"; do
  if [ ! -f "$archive" ]; then
    echo "build-windows: the Qt SDK for Windows is missing: $archive (set TOVANA_WIN_SDK to its folder)" >&2
    exit 1
  fi
done
stamp=$(sha256sum "${archives[@]}" | sha256sum | cut -d' ' -f1)
if [ "$(cat "$SDK/.unpacked" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$SDK"
  mkdir -p "$SDK"
  for archive in "${archives[@]}"; do
    tar -xJf "$archive" -C "$SDK"
  done
  echo "$stamp" > "$SDK/.unpacked"
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SDK/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@"
cmake --build "$BUILD_DIR" -j2
rm -rf "$BUILD_DIR/deploy"
cmake --install "$BUILD_DIR" --prefix "$BUILD_DIR/deploy" >/dev/null
