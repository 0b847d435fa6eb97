#!/usr/bin/env bash
# Runs the desktop client against a local reference service filled with demo
# data: a demo account, a demo application and messages of every level.
#
# Expects a finished build in build/ (override with BUILD_DIR). Without a
# D-Bus session it starts a private one with an unlocked keyring, so the
# client can keep its tokens; nothing of the person's own keyring is touched.
# Everything it starts is stopped again when the client exits or on Ctrl-C.
#
# Environment: BUILD_DIR (default: build), TOVANA_DEMO_PORT (default: a free
# port). Arguments are passed to the client.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CLIENT=$BUILD_DIR/tovana
SERVICE=$BUILD_DIR/service/tovana-service

die() {
  echo "demo: $*" >&2
  exit 1
}

[ -x "$SERVICE" ] || die "no service binary at $SERVICE; build first (cmake --build build)"
[ -x "$CLIENT" ] || die "no client binary at $CLIENT; build first (cmake --build build)"

# No session bus: run this script again inside a private one. The marker
# keeps the second run from doing the same.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${TOVANA_DEMO_PRIVATE_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || die "dbus-run-session is missing (Debian package dbus-daemon)"
  export TOVANA_DEMO_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

WORK=$(mktemp -d -t tovana-demo.XXXXXX)
SERVICE_PID=""
KEYRING_PID=""
TAIL_PID=""

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$SERVICE_PID" ] && kill -0 "$SERVICE_PID" 2>/dev/null; then
    kill -TERM "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
  fi
  if [ -n "$TAIL_PID" ]; then
    kill "$TAIL_PID" 2>/dev/null || true
  fi
  if [ -n "$KEYRING_PID" ] && kill -0 "$KEYRING_PID" 2>/dev/null; then
    kill -TERM "$KEYRING_PID" 2>/dev/null || true
    wait "$KEYRING_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Percent-encodes one query value.
urlencode() {
  local text=$1 out="" char i
  local LC_ALL=C
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    case "$char" in
      [A-Za-z0-9._~-]) out+=$char ;;
      *) out+=$(printf '%%%02X' "'$char") ;;
    esac
  done
  printf '%s' "$out"
}

# Reads one string member from the service's indented JSON output; the demo
# values hold no quotes or backslashes.
member() {
  sed -n "s/^ *\"$1\": \"\(.*\)\",\{0,1\}$/\1/p" "$2" | head -n 1
}

if [ -n "${TOVANA_DEMO_PRIVATE_BUS:-}" ]; then
  command -v gnome-keyring-daemon >/dev/null || die "gnome-keyring-daemon is missing (Debian package gnome-keyring)"
  # A keyring of its own under the work directory, unlocked with an empty
  # password read from stdin.
  export XDG_DATA_HOME=$WORK/xdg-data
  mkdir -p "$XDG_DATA_HOME"
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
  fi
  echo '' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$WORK/keyring.log" 2>&1 &
  KEYRING_PID=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
  done
fi

"$SERVICE" seed-demo --data "$WORK/data" >"$WORK/seed.json"
"$SERVICE" serve --data "$WORK/data" --listen "127.0.0.1:${TOVANA_DEMO_PORT:-0}" >"$WORK/service.log" 2>&1 &
SERVICE_PID=$!

BASE_URL=""
for _ in $(seq 100); do
  BASE_URL=$(sed -n 's/^listening on \(http:\/\/.*\)$/\1/p' "$WORK/service.log" | head -n 1)
  [ -n "$BASE_URL" ] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || { cat "$WORK/service.log" >&2; die "the service did not start"; }
  sleep 0.1
done
[ -n "$BASE_URL" ] || die "the service did not report its address"

ACCOUNT=$(member account "$WORK/seed.json")
EMAIL=$(member email "$WORK/seed.json")
USERNAME=$(member username "$WORK/seed.json")
PASSWORD=$(member password "$WORK/seed.json")
CLIENT_ID=$(member client_id "$WORK/seed.json")
SENDER_KEY=$(member sender_key "$WORK/seed.json")
REDIRECT_URI=demoapp://callback

"$SERVICE" pkce >"$WORK/pkce.json"
CODE_VERIFIER=$(member code_verifier "$WORK/pkce.json")
CODE_CHALLENGE=$(member code_challenge "$WORK/pkce.json")
STATE=demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')

LINK="mingjiujiu://authorize?client_id=$(urlencode "$CLIENT_ID")&redirect_uri=$(urlencode "$REDIRECT_URI")"
LINK+="&state=$STATE&code_challenge=$CODE_CHALLENGE&code_challenge_method=S256"

# The demo application: the system's handler for demoapp:// links, found
# through a data directory of the demo's own, so nothing of the person's own
# configuration changes. What it does shows in this terminal.
DEMO_APP_LOG=$WORK/demo-app.log
: >"$DEMO_APP_LOG"
cat >"$WORK/demo-app.env" <<EOF
BASE_URL='$BASE_URL'
CLIENT_ID='$CLIENT_ID'
REDIRECT_URI='$REDIRECT_URI'
CODE_VERIFIER='$CODE_VERIFIER'
STATE='$STATE'
LOG='$DEMO_APP_LOG'
EOF
mkdir -p "$WORK/xdg-apps/applications"
cat >"$WORK/xdg-apps/applications/tovana-demo-app.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=鸣啾啾 demo application
Exec=$ROOT/scripts/demo-app.sh $WORK/demo-app.env %u
MimeType=x-scheme-handler/demoapp;
NoDisplay=true
EOF
printf '[Default Applications]\nx-scheme-handler/demoapp=tovana-demo-app.desktop\n' >"$WORK/xdg-apps/applications/mimeapps.list"
export XDG_DATA_DIRS=$WORK/xdg-apps:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
tail -n +1 -f "$DEMO_APP_LOG" &
TAIL_PID=$!

cat <<EOF

鸣啾啾 demo
  Service:      $BASE_URL  (data in $WORK/data, log in $WORK/service.log)

  Sign in with  $EMAIL  or  $USERNAME
  Password      $PASSWORD
  Account no.   $ACCOUNT

  Send a message (it appears live in the client):
    curl -sS -X POST '$BASE_URL/api/v1/notifications' \\
      -H 'Authorization: Bearer $SENDER_KEY' -H 'Content-Type: application/json' \\
      -d '{"account": "$ACCOUNT", "title": "来自 curl 的问候", "body": "这是一条演示消息。", "level": "success"}'

  Sample authorization link (client id $CLIENT_ID):
    $LINK
  Quick-account variant:
    $LINK&mode=quick_create&username=new.friend

  The demo application (demoapp://) exchanges the code itself and prints the
  account number here. By hand, with the code from the redirect:
    curl -sS -X POST '$BASE_URL/oauth/v1/token' -H 'Content-Type: application/json' \\
      -d '{"client_id": "$CLIENT_ID", "redirect_uri": "$REDIRECT_URI", "code_verifier": "$CODE_VERIFIER", "code": "<code>"}'

Starting the client; quit it (or press Ctrl-C here) to end the demo.
EOF

TOVANA_API_BASE_URL=$BASE_URL "$CLIENT" "$@"
