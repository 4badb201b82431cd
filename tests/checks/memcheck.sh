#!/usr/bin/env bash
# A short walk of the viewer under Valgrind's memcheck: no error, no leak.
set -euo pipefail
build=$1
game=$build/demo-game
[ -f "$game/VORN.ROO" ] || { echo "no demo game in $game"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for keys in "a,1,right,1,2,left,left,esc" "a,2,down,down,1,esc" "a,1,right" ; do
  valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 \
    "$build/vornlens-tool" replay --game "$game" --keys "$keys" --out "$work/shown.png" >/dev/null
done
echo "3 passed, 0 failed"
