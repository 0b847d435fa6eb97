#!/usr/bin/env bash
# Cross-builds the client and the core's tests for Windows
# (scripts/build-windows.sh) and runs the tests under Wine, in a private Wine
# prefix made for this run and removed after it. Tests use Qt's offscreen
# platform; the few that need real windows (Qt's windows platform) draw on an
# Xvfb display of this run. Then the deployed client itself under Wine against
# the local service of the Linux build ($TOVANA_SERVICE, default:
# build/service/tovana-service), and the installer made from it, installed and
# uninstalled; each of those starts its own prefix and display.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${WINDOWS_BUILD_DIR:-$ROOT/build-windows}
SERVICE=${TOVANA_SERVICE:-$ROOT/build/service/tovana-service}
if [ ! -x "$SERVICE" ]; then
  echo "test-windows: no local service at $SERVICE; build it first (scripts/build.sh)" >&2
  exit 1
fi
"$ROOT/scripts/build-windows.sh"

WINEPREFIX=$(mktemp -d /tmp/tovana-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
unset WAYLAND_DISPLAY
xvfb_pid=""
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number into the file; -noreset keeps it
# from refusing a client that connects while it resets after the last one left.
display_file="$WINEPREFIX.display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"

# One wineserver for the whole run instead of one per test.
/usr/lib/wine/wineserver -p
wine=/usr/lib/wine/wine64
# About 20 s; then Windows 10, the oldest that Qt 6 supports.
"$wine" wineboot --init >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
# Wine passes no QT_ variable of the Unix environment on: the platform for
# every test is set in the prefix's own environment.
"$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure

/usr/bin/python3 "$ROOT/tests/windows/tst_wine_client.py" --client "$BUILD_DIR/deploy/tovana.exe" --service "$SERVICE"

rm -f "$BUILD_DIR"/tovana-*-win64.exe
(cd "$BUILD_DIR" && cpack >/dev/null)
activator=$(sed -n 's/.*activatorClassId = u"\([^"]*\)".*/\1/p' "$ROOT/src/core/platform/windows/windowsnotifications.h")
identity=$(sed -n 's/.*applicationUserModelId = u"\([^"]*\)".*/\1/p' "$ROOT/src/core/platform/windows/windowsnotifications.h")
/usr/bin/python3 "$ROOT/tests/windows/tst_wine_installer.py" --installer "$(ls "$BUILD_DIR"/tovana-*-win64.exe)" --identity "$identity" \
  --activator "$activator"
