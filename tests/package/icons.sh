#!/usr/bin/env bash
# The committed icons are what scripts/make-icons.sh draws from the demo game as it is now: a demo
# tile that changes, or an icon edited by hand, shows here (run the script and commit its output).
source "$(dirname "$0")/lib.bash"

"$SOURCE/scripts/make-icons.sh" "$BUILD" "$WORK/icons"
for size in 16 32 48 64 128 192 256 512; do
  committed=$SOURCE/packaging/icons/${size}x${size}/apps/vornlens.png
  drawn=$WORK/icons/${size}x${size}/apps/vornlens.png
  check "the ${size}x${size} icon is ${size} x ${size}" test "$(identify -format '%w %h' "$committed")" = "$size $size"
  differing=$(compare -metric AE "$committed" "$drawn" null: 2>&1 || true)
  check "the ${size}x${size} icon is the one the script draws (pixels differing: $differing)" test "$differing" = 0
done
finish
