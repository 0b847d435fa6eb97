#!/usr/bin/env bash
# Renders the shipped images from their source artwork:
#   assets/logo.svg -> assets/logo.png (256 px) and assets/tray_icon.ico (16 to 256 px).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert; scripts/deps.sh installs both.
# Run it after changing the SVG and commit the results with it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source="$root/assets/logo.svg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rsvg-convert --width 256 --height 256 "$source" --output "$root/assets/logo.png"

# Each size is rendered from the vector, not scaled down from a large bitmap,
# so the small tray sizes stay sharp.
sizes=(16 20 24 32 40 48 64 256)
frames=()
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" "$source" --output "$work/$size.png"
  frames+=("$work/$size.png")
done
convert "${frames[@]}" "$root/assets/tray_icon.ico"
