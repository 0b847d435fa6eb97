#!/usr/bin/env bash
# Validates the AppStream metainfo without the network. Every remark the
# validator makes counts, except that the Chinese summary and description
# do not start with a capital letter (Chinese has none).
set -euo pipefail
report=$(appstreamcli validate --no-net "$1" 2>&1) || { echo "$report"; exit 1; }
echo "$report"
remarks=$(grep -E '^[IWE]:' <<<"$report" | grep -v -- '-first-word-not-capitalized' || true)
[ -z "$remarks" ]
