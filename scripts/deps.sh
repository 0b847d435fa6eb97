#!/usr/bin/env bash
# Installs the Debian packages the client, the service and their tests need.
# Does nothing when every package is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qtquick-dialogs qml6-module-qttest
  libqt6sql6-sqlite libsodium-dev
  fonts-noto-cjk
  python3 xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools imagemagick librsvg2-bin
  # Qt's platform for Wayland sessions, where the client runs as a Wayland
  # window and activation tokens bring it forward.
  qt6-wayland
  # A tray host and the tools to drive the client's window by hand under Xvfb.
  tint2 xdotool python3-xlib
  # The demo application: the system opens its demoapp:// redirect, which
  # exchanges the code with curl.
  xdg-utils curl
  # The accessibility bus and Python's client of it, for the screen-reader test.
  at-spi2-core python3-pyatspi
  # The Debian package and the checks of what it installs.
  dpkg-dev file desktop-file-utils appstream
  # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  clang libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
