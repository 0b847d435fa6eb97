#!/usr/bin/env bash
# Builds everything, then starts the local service with demo data and the
# client pointed at it. Quitting the client (退出 in its tray menu) stops what
# was started.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
exec "$ROOT/scripts/demo.sh" "$@"
