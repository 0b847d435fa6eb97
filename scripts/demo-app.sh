#!/usr/bin/env bash
# The demo's stand-in for an external application: the system opens it with
# the demoapp:// redirect that the client returns to after consent. It checks
# the state it sent, then exchanges the one-time code (with the PKCE verifier
# only it knows) for the person's account number, as a real application's
# back end would. What it learns goes to the log that scripts/demo.sh shows.
#
# Usage: demo-app.sh ENV_FILE REDIRECT_URI
# ENV_FILE (written by scripts/demo.sh) sets BASE_URL, CLIENT_ID,
# REDIRECT_URI, CODE_VERIFIER, STATE and LOG.
set -euo pipefail

ENV_FILE=$1
URI=$2
# shellcheck source=/dev/null
. "$ENV_FILE"

# One query parameter of the redirect, form-decoded. Codes, states and errors
# are URL-safe, so decoding "+" and %XX is enough.
param() {
  local query=${URI#*\?}
  local pair
  IFS='&' read -ra pairs <<<"$query"
  for pair in "${pairs[@]}"; do
    if [ "${pair%%=*}" = "$1" ]; then
      local value=${pair#*=}
      value=${value//+/ }
      printf '%b' "${value//%/\\x}"
      return
    fi
  done
}

{
  STATE_BACK=$(param state)
  if [ "$STATE_BACK" != "$STATE" ]; then
    echo "demo app: ignored a redirect whose state is not the one it sent"
    exit 0
  fi
  ERROR=$(param error)
  if [ -n "$ERROR" ]; then
    echo "demo app: the person refused ($ERROR)"
    exit 0
  fi
  CODE=$(param code)
  if ! [[ $CODE =~ ^[A-Za-z0-9._~-]+$ ]]; then
    echo "demo app: the redirect carries no usable code"
    exit 0
  fi
  echo "demo app: got a one-time code; exchanging it for the account number"
  body=$(printf '{"client_id": "%s", "redirect_uri": "%s", "code_verifier": "%s", "code": "%s"}' \
    "$CLIENT_ID" "$REDIRECT_URI" "$CODE_VERIFIER" "$CODE")
  answer=$(curl -sS -X POST "$BASE_URL/oauth/v1/token" -H 'Content-Type: application/json' -d "$body")
  echo "demo app: the service answered $answer"
} >>"$LOG" 2>&1
