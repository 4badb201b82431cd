#!/usr/bin/env bash
# A folder dropped onto the window of vornlens-tool view is shown in its place, at the same room,
# mode and switches; a file of a source folder stands for that folder, and --watch follows the
# dropped folder from then on. A folder that holds no game is refused: the picture stays and the
# strip under it says why. The drops are real ones (tests/e2e/xdnd_drop.py, as in drop.sh).
source "$(dirname "$0")/lib.bash"

e2e_require_drops
e2e_start_display
GAME=$(e2e_game_dir)
SRC="$WORK/source folder"
cp -r "$E2E_DIR/../../demo" "$SRC"
rm -f "$SRC/README.md"
EMPTY="$WORK/empty"
mkdir -p "$EMPTY"

# $1: PNG to write; $2: the source folder, packed as it stands; then export's arguments.
expected_source_room() {
  local out=$1 source=$2
  shift 2
  rm -rf "$WORK/packed"
  "$TOOL" pack "$source" "$WORK/packed" >/dev/null || fail "pack failed"
  "$TOOL" export --game "$WORK/packed" "$@" --out "$out" >/dev/null || fail "export failed"
}

# Room 3 of the source differs from the game's: one of its cells changed.
e2e_change_room_cell "$SRC/rooms/room-03.txt" 4 6

e2e_start_viewer "$WORK" "$TOOL" view --watch --room 3 --mode cga "$GAME"
e2e_wait_title "Vornlens — room 3 — 4 colours — hidden walls hidden, walk-through walls shown" 5
"$TOOL" export --game "$GAME" --room 3 --mode cga --out "$WORK/game3.png" >/dev/null || fail "export failed"
expected_source_room "$WORK/source3.png" "$SRC" --room 3 --mode cga
cmp -s "$WORK/game3.png" "$WORK/source3.png" && fail "the source's room 3 is the game's"
e2e_expect_image "$WORK/game3.png" room "the game's room 3"

# A folder without a game: refused, the picture stays, the strip says why.
e2e_drop "$EMPTY"
for _ in $(seq 50); do grep -q '^failure 53: ' "$WORK/viewer.err" && break; sleep 0.05; done
cause=$(sed -n 's/^failure 53: //p' "$WORK/viewer.err" | head -n 1)
[ -n "$cause" ] || fail "no failure line for the empty folder dropped"
e2e_expect_image "$WORK/game3.png" room "the game's room 3 after an empty folder was dropped" \
  "Not opened: failure 53: $cause"
echo "ok: a dropped folder without a game is refused and says why"

# A room file of the source folder: the source folder, packed in memory, at the same room and mode.
e2e_drop "$SRC/rooms/room-03.txt"
e2e_expect_image "$WORK/source3.png" room "the source's room 3 after its room file was dropped"
grep -qxF "dropped: $SRC" "$WORK/viewer.err" || fail "no word on standard error of the dropped folder"
e2e_wait_title "Vornlens — room 3 — 4 colours — hidden walls hidden, walk-through walls shown" 5
echo "ok: a dropped room file shows its source folder"

# --watch now follows the dropped folder: an edit there is shown.
cp "$GAME"/* "$EMPTY"/
printf 'this line is no room row\n' >>"$SRC/rooms/room-03.txt"
for _ in $(seq 40); do grep -q '^failure 5: .*room-03.txt' "$WORK/viewer.err" && break; sleep 0.05; done
grep -q '^failure 5: .*room-03.txt' "$WORK/viewer.err" || fail "the edit of the dropped folder was not seen"
echo "ok: --watch follows the dropped folder"

# A game folder dropped while the source is broken: shown, and the strip is cleared.
e2e_drop "$EMPTY"
e2e_expect_image "$WORK/game3.png" room "the game's room 3 after its folder was dropped"
echo "ok: a game folder dropped over a broken source is shown"

# A tile of the source, two folders down, stands for the source folder: still broken, so refused
# with the source's own failure, not as a folder without a game.
tile=$(find "$SRC/tiles" -mindepth 2 -type f | head -n 1)
[ -n "$tile" ] || fail "the demo's sources hold no tile two folders down"
e2e_drop "$tile"
for _ in $(seq 50); do [ "$(grep -c '^failure 5: .*room-03.txt' "$WORK/viewer.err")" -ge 2 ] && break; sleep 0.05; done
[ "$(grep -c '^failure 5: .*room-03.txt' "$WORK/viewer.err")" -ge 2 ] ||
  fail "a dropped tile was not taken for its source folder: $(tail -n 1 "$WORK/viewer.err")"
e2e_expect_image "$WORK/game3.png" room "the game's room 3 after a tile of the broken source was dropped" \
  "Not opened: failure 5: $(sed -n 's/^failure 5: //p' "$WORK/viewer.err" | tail -n 1)"
echo "ok: a dropped tile stands for its source folder"

e2e_last_key Escape
e2e_wait_viewer 5
[ "$VIEWER_STATUS" -eq 0 ] || fail "status $VIEWER_STATUS after Esc, not 0"
echo "ok: Esc ends the view"
