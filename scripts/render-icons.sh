#!/usr/bin/env bash
# Renders packaging/rovozo.svg into the hicolor PNG sizes under packaging/icons/ and records
# the SVG's checksum beside them, so that the suite notices an SVG edited without rendering.
# Needs rsvg-convert (Debian package librsvg2-bin). Run it after changing the SVG; commit the result.
set -euo pipefail
cd "$(dirname "$0")/../packaging"
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons.sh needs rsvg-convert: apt-get install librsvg2-bin" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "icons/${size}x${size}/rovozo.png" rovozo.svg
done
sha256sum rovozo.svg > icons/rovozo.svg.sha256
echo "rendered: $(ls icons)"
