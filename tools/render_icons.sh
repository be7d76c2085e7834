#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon's PNG sizes for the hicolor theme from the SVG.
# The PNGs are committed, so building needs no converter; run this after
# changing resources/icons/hicolor/scalable/apps/raduzuzi.svg.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -e
cd "$(dirname "$0")/.."
icons=resources/icons/hicolor
svg=$icons/scalable/apps/raduzuzi.svg
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --format png --output "$icons/${size}x${size}/apps/raduzuzi.png" "$svg"
done
