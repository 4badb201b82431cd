#!/usr/bin/env bash
# Draws the menu icon from the demo game's own tiles: the treasure chest of room 18 (the cell in
# row 7, column 8), its black surround made transparent, enlarged by whole factors to the sizes of
# the hicolor icon theme (192 and 512 are also the web page's). The PNGs under packaging/icons/ are
# made with this script and committed; the package tests run it again and compare.
#   scripts/make-icons.sh BUILD_DIR [OUT_DIR]     (default OUT_DIR: packaging/icons)
set -euo pipefail

build=${1:?usage: make-icons.sh BUILD_DIR [OUT_DIR]}
out=${2:-"$(dirname "$0")/../packaging/icons"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/vornlens-tool" export --game "$build/demo-game" --room 18 --out "$work/room.png"
# The grid starts 51 pixels from the left; cells are 16 x 16.
left=$((51 + 16 * 7))
top=$((16 * 6))
for size in 16 32 48 64 128 192 256 512; do
  mkdir -p "$out/${size}x${size}/apps"
  # -sample repeats pixels (no blending); the PNG keeps no time stamp, so it is the same every run.
  convert "$work/room.png" -crop "16x16+${left}+${top}" +repage \
    -alpha set -fill none -draw 'color 0,0 floodfill' \
    -sample "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$out/${size}x${size}/apps/vornlens.png"
done
