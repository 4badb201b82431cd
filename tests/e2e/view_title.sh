#!/usr/bin/env bash
# vornlens-tool view --title: the viewer's own title screen and colour choice on a source folder,
# followed as the title is edited (with --watch); the colour chosen gives the rooms' mode.
source "$(dirname "$0")/lib.bash"

e2e_start_display
SRC="$WORK/src"
cp -r "$E2E_DIR/../../demo" "$SRC"
rm -f "$SRC/README.md"
# e2e_expect_picture replays the game in $GAME: here the source folder itself.
GAME=$SRC

e2e_start_viewer "$WORK" "$TOOL" view --watch --title "$SRC"
e2e_wait_title "Vornlens — title" 5
e2e_expect_picture "" title
cp "$WORK/expected.png" "$WORK/title-before.png"

# The title edited (a band of colour 1 across rows 20 ... 29), saved as editors do.
python3 - "$SRC/title.txt" <<'PY'
import sys
path = sys.argv[1]
lines = open(path).read().split("\n")
for row in range(20, 30):
    lines[row] = "1" * 320
open(path + ".new", "w").write("\n".join(lines))
PY
mv "$SRC/title.txt.new" "$SRC/title.txt"
e2e_expect_picture "" title
! cmp -s "$WORK/expected.png" "$WORK/title-before.png" || fail "the edit does not change the title picture"
grep -q '^redrawn: ' "$WORK/viewer.err" || fail "no redraw after the title's edit"
echo "ok: the edited title shows"

e2e_key a
e2e_wait_title "Vornlens — choose colours" 5
e2e_expect_picture "a" choice
e2e_key 2
e2e_wait_title "Vornlens — room 1 — 4 colours — hidden walls hidden, walk-through walls shown" 5
"$TOOL" export --game "$SRC" --mode cga --room 1 --out "$WORK/room1.png" >/dev/null
e2e_expect_image "$WORK/room1.png" room "room 1 in the colours chosen"
e2e_last_key Escape
e2e_wait_viewer 2
[ "$VIEWER_STATUS" -eq 0 ] || fail "Esc: status $VIEWER_STATUS"
echo "ok: the colour choice leads to the rooms"
