#!/usr/bin/env bash
# Renders the application icon at the hicolor theme's bitmap sizes from
# assets/logo.svg into packaging/icons/<size>/tovana.png (256 px is
# assets/logo.png, made by scripts/render-assets.sh). Needs rsvg-convert
# (librsvg2-bin). Run it after changing the SVG and commit the results with it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
for size in 16 24 32 48 64 128; do
  mkdir -p "$root/packaging/icons/$size"
  # Each size from the vector, so the small ones stay sharp.
  rsvg-convert --width "$size" --height "$size" "$root/assets/logo.svg" --output "$root/packaging/icons/$size/tovana.png"
done
