#!/usr/bin/env bash
# A room-set author's whole loop: unpack a game into Tiled maps and PNG tiles, open the source
# folder with view --watch, edit a room in Tiled's format and a tile in PNG; then the map as Tiled
# draws it (tmxrasterizer, with the tileset unpack wrote), the window and export of the source
# folder all show both edits, and pack makes a game of them.
source "$(dirname "$0")/lib.bash"

for tool in tmxrasterizer convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (Debian's tiled and imagemagick)"
done
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

e2e_start_display
GAME=$(e2e_game_dir)
SRC="$WORK/src"
"$TOOL" unpack --rooms tmx --tiles png "$GAME" "$SRC" >/dev/null || fail "unpack failed"
ROOM=3
MAP="$SRC/rooms/room-03.tmx"
TILE="$SRC/tiles/ega/record-06.png"  # the chest, code 6

e2e_start_viewer "$WORK" "$TOOL" view --watch --room "$ROOM" "$SRC"
"$TOOL" export --game "$SRC" --room "$ROOM" --out "$WORK/before.png" >/dev/null || fail "export of the source failed"
e2e_expect_image "$WORK/before.png" room "room 3 of the unpacked source"

# The room, edited as Tiled saves it: the first empty cell that no marker covers becomes a chest
# (tile id 5, gid 6), the file written anew and renamed over the old one.
read -r COLUMN ROW < <(python3 - "$MAP" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
csv = re.search(r'<data encoding="csv">\n(.*?)</data>', text, re.S).group(1)
cells = [int(v) for v in csv.replace("\n", "").split(",")]
markers = {(int(x) // 16, int(y) // 16) for x, y in re.findall(r'<object [^>]*x="(\d+)" y="(\d+)"', text)}
at = next(i for i, gid in enumerate(cells) if gid == 0 and (i % 16, i // 16) not in markers)
cells[at] = 6
rows = [",".join(str(v) for v in cells[r * 16:(r + 1) * 16]) for r in range(12)]
open(sys.argv[1] + ".new", "w").write(text.replace(csv, ",\n".join(rows) + "\n"))
print(at % 16, at // 16)
PY
)
mv "$MAP.new" "$MAP"

# The tile, edited as an image editor saves it: a light magenta square in the middle.
convert "$TILE" -fill '#ff55ff' -draw 'rectangle 4,4 11,11' "png:$TILE.new"
mv "$TILE.new" "$TILE"

# 16 x 16 pixels of a picture at (x, y), as raw RGB.
cell_rgb() {
  convert "$1" -alpha off -crop "16x16+$2+$3" +repage -depth 8 "rgb:$4"
}
cell_rgb "$TILE" 0 0 "$WORK/tile.rgb"

# Tiled: the map drawn with the tileset unpack wrote shows the edited tile in the edited cell.
tmxrasterizer --hide-layer markers "$MAP" "$WORK/tiled.png" 2>/dev/null || fail "tmxrasterizer failed"
cell_rgb "$WORK/tiled.png" $((16 * COLUMN)) $((16 * ROW)) "$WORK/tiled.rgb"
cmp -s "$WORK/tile.rgb" "$WORK/tiled.rgb" || fail "Tiled does not show the edited tile in cell ($COLUMN,$ROW)"
echo "ok: Tiled shows the edited room with the edited tile"

# export of the source folder: the same cell, the same pixels.
"$TOOL" export --game "$SRC" --room "$ROOM" --out "$WORK/after.png" >/dev/null || fail "export of the edits failed"
cell_rgb "$WORK/after.png" $((51 + 16 * COLUMN)) $((16 * ROW)) "$WORK/exported.rgb"
cmp -s "$WORK/tile.rgb" "$WORK/exported.rgb" || fail "export does not show the edited tile in cell ($COLUMN,$ROW)"
! cmp -s "$WORK/before.png" "$WORK/after.png" || fail "the edits do not change the room's picture"
echo "ok: export of the source folder shows both edits"

# The window followed both saves.
e2e_expect_image "$WORK/after.png" room "view --watch after both edits"
e2e_last_key Escape
e2e_wait_viewer 2

# And pack makes the game of it.
"$TOOL" pack "$SRC" "$WORK/packed" >/dev/null || fail "pack of the edits failed"
"$TOOL" export --game "$WORK/packed" --room "$ROOM" --out "$WORK/packed.png" >/dev/null
cmp -s "$WORK/packed.png" "$WORK/after.png" || fail "the packed game differs from the source's picture"
echo "ok: the packed game shows what view and export showed"
