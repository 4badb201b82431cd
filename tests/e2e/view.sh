#!/usr/bin/env bash
# vornlens-tool view in a real window: a source folder packed in memory, straight on a room, equal
# to export's picture of it; --watch follows edits (one redraw for a burst of saves), survives a
# broken source and reports it (first in the title, and under the picture, which is the last good
# one), comes back when it is mended; a first read that fails opens the window on the failure
# screen, which waits for the fix; without a display view fails at once; Tab changes the colours, F12 captures
# what replay writes; the source folder is left as it was; Esc ends at once; a game folder that a
# pack left unfinished is refused.
source "$(dirname "$0")/lib.bash"

e2e_start_display
SRC="$WORK/src"
cp -r "$E2E_DIR/../../demo" "$SRC"
rm -rf "$SRC/README.md"
CAPS="$WORK/caps"
fingerprint() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum; find . | sort); }
fingerprint "$SRC" >"$WORK/before"

# $1: PNG to write, then export's arguments: the picture of the source as it stands.
expected_room() {
  local out=$1
  shift
  rm -rf "$WORK/packed"
  "$TOOL" pack "$SRC" "$WORK/packed" >/dev/null || fail "pack failed"
  "$TOOL" export --game "$WORK/packed" "$@" --out "$out" >/dev/null || fail "export failed"
}
redraws() { grep -c '^redrawn: ' "$WORK/viewer.err" || true; }

e2e_start_viewer "$WORK" "$TOOL" view --watch --room 3 --captures "$CAPS" "$SRC"
e2e_wait_title "Vornlens — room 3 — 16 colours — hidden walls hidden, walk-through walls shown" 5
expected_room "$WORK/room3.png" --room 3
e2e_expect_image "$WORK/room3.png" room "the first picture, export's room 3"

# An edit, saved as editors do: a new file renamed over the old one.
room="$SRC/rooms/room-03.txt"
cp "$room" "$WORK/room-03.orig"
e2e_change_room_cell "$room" 3 5 "$room.new"
mv "$room.new" "$room"
expected_room "$WORK/edited.png" --room 3
cmp -s "$WORK/edited.png" "$WORK/room3.png" && fail "the edit does not change the picture"
e2e_expect_image "$WORK/edited.png" room "the edited room"
sleep 0.5
[ "$(redraws)" -eq 1 ] || fail "$(redraws) redraws after one save"

# A burst of ten saves: one redraw.
for k in $(seq 1 10); do
  cp "$room" "$room.tmp$k"
  mv "$room.tmp$k" "$room"
  sleep 0.02
done
sleep 1
[ "$(redraws)" -eq 2 ] || fail "$(( $(redraws) - 1 )) redraws after a burst of ten saves, not one"
echo "ok: a burst of ten saves, one redraw"

# A broken source: the last good picture stays, the message names the place, first in the title and
# under the picture.
printf 'this line is no room row\n' >>"$room"
sleep 0.8
grep -q "^failure 5: .*room-03.txt:[0-9]*:[0-9]*: " "$WORK/viewer.err" || fail "no message for the broken room"
cause=$(sed -n 's/^failure 5: //p' "$WORK/viewer.err" | tail -n 1)
e2e_wait_title "Vornlens — failure 5: $cause — last good picture: room 3 — 16 colours — hidden walls hidden, walk-through walls shown" 5
e2e_expect_image "$WORK/edited.png" room "the last good picture while the source is broken" \
  "The last good picture: failure 5: $cause"
# A key on the kept picture keeps the failure in the title.
e2e_key 2
e2e_wait_title "Vornlens — failure 5: $cause — last good picture: room 3 — 16 colours — hidden walls hidden, walk-through walls hidden" 5
e2e_key 2
kill -0 "$VIEWER_PID" 2>/dev/null || fail "view ended on a broken source"

# Mended: the picture follows.
cp "$WORK/room-03.orig" "$room.new" && mv "$room.new" "$room"
e2e_expect_image "$WORK/room3.png" room "the mended room"
e2e_wait_title "Vornlens — room 3 — 16 colours — hidden walls hidden, walk-through walls shown" 5

# F12: what replay writes for the same screen.
e2e_key F12
sleep 0.5
[ -f "$CAPS/capture-001.png" ] || fail "F12 wrote no capture"
expected_room "$WORK/mended.png" --room 3
"$TOOL" replay --game "$WORK/packed" --keys a,1,right,right --out "$WORK/replayed.png" >/dev/null
cmp -s "$CAPS/capture-001.png" "$WORK/replayed.png" || fail "F12's capture differs from replay's picture"
grep -q "^captured $CAPS/capture-001.png\$" "$WORK/viewer.err" || fail "F12 did not say where it wrote"
echo "ok: F12's capture equals replay's picture"

# Tab: four colours, the same room and switches; the switches stay through a redraw.
e2e_key 1 Tab
e2e_wait_title "Vornlens — room 3 — 4 colours — hidden walls shown, walk-through walls shown" 5
expected_room "$WORK/cga3.png" --room 3 --mode cga --show-hidden-walls
e2e_expect_image "$WORK/cga3.png" room "Tab: room 3 in four colours"

# Idle with --watch.
sleep 0.5
ns0=$(e2e_cpu_ns)
sleep 3
ns1=$(e2e_cpu_ns)
echo "idle CPU of view --watch: $(awk -v c=$((ns1 - ns0)) 'BEGIN {printf "%.3f", c / 3e7}')% of one core in 3 s"

e2e_last_key Escape
e2e_wait_viewer 2
[ "$VIEWER_STATUS" -eq 0 ] || fail "Esc: status $VIEWER_STATUS"
[ ! -s "$WORK/viewer.out" ] || fail "view printed on standard output: $(cat "$WORK/viewer.out")"
fingerprint "$SRC" >"$WORK/after"
diff "$WORK/before" "$WORK/after" >&2 || fail "the source folder changed"
echo "ok: Esc ended at once; the source folder is as it was"

# The first read fails: the window opens on the failure screen, with the cause under it, and waits
# for a fix; once mended, the room shows.
printf 'this line is no room row\n' >>"$room"
e2e_start_viewer "$WORK" "$TOOL" view --watch --room 3 "$SRC"
cause=$(sed -n 's/^failure 5: //p' "$WORK/viewer.err" | head -n 1)
[ -n "$cause" ] || fail "no message for the broken room at the start"
e2e_wait_title "Vornlens — failure 5: $cause" 5
# The failure screen of code 5, as replay writes it: a game whose first letter is no stroke string.
mkdir -p "$WORK/bad-letter"
cp "$WORK/packed"/* "$WORK/bad-letter"/
rm -f "$WORK/bad-letter/.vornlens-commit"
python3 - "$WORK/bad-letter/vorn.dat" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(b"!" + data[data.index(b"\r\n"):])
PY
"$TOOL" replay --game "$WORK/bad-letter" --keys a --out "$WORK/failure5.png" >/dev/null 2>&1 || true
e2e_expect_image "$WORK/failure5.png" text "the failure screen of the first read, the cause under it" \
  "failure 5: $cause - waiting for a fix in $SRC (Esc leaves)"
kill -0 "$VIEWER_PID" 2>/dev/null || fail "view --watch ended on a first read that failed"
cp "$WORK/room-03.orig" "$room.new" && mv "$room.new" "$room"
e2e_wait_title "Vornlens — room 3 — 16 colours — hidden walls hidden, walk-through walls shown" 5
e2e_expect_image "$WORK/room3.png" room "the room once the first read is mended"
echo "ok: view --watch waits on the failure screen for a fix of the first read"
kill -s INT "$VIEWER_PID"
e2e_wait_viewer 2
[ "$VIEWER_STATUS" -eq 130 ] || fail "view after SIGINT: status $VIEWER_STATUS, not 130"
echo "ok: SIGINT ends view with 130"

# Without a display, view --watch fails and ends.
status=0
timeout 10 env -u DISPLAY "$TOOL" view --watch "$SRC" >/dev/null 2>"$WORK/nodisplay.err" || status=$?
[ "$status" -eq 5 ] || fail "view --watch without a display: status $status, not 5"
grep -q "^failure 5: cannot open the window" "$WORK/nodisplay.err" || fail "no failure line without a display"
echo "ok: view --watch without a display fails at once"

# A game folder with an unfinished pack is refused, on the failure screen.
touch "$WORK/packed/.vornlens-commit"
e2e_start_viewer "$WORK" "$TOOL" view "$WORK/packed"
sleep 0.5
grep -q "^failure 75: .*run pack into it again" "$WORK/viewer.err" || fail "no refusal of the unfinished folder"
e2e_last_key Return
e2e_wait_viewer 2
[ "$VIEWER_STATUS" -eq 75 ] || fail "status $VIEWER_STATUS for the unfinished folder, not 75"
echo "ok: a folder with an unfinished pack is refused"

# A game folder watched: a data file removed is reported, and the last good picture stays.
GAME="$WORK/watched-game"
"$TOOL" pack "$SRC" "$GAME" >/dev/null
e2e_start_viewer "$WORK" "$TOOL" view --watch --room 3 "$GAME"
e2e_wait_title "Vornlens — room 3 — 16 colours — hidden walls hidden, walk-through walls shown" 5
"$TOOL" export --game "$GAME" --room 3 --out "$WORK/game3.png" >/dev/null
e2e_expect_image "$WORK/game3.png" room "the watched game folder's room 3"
mv "$GAME/VORN.EGA" "$WORK/VORN.EGA.away"
sleep 1
grep -q "^failure 53: .*VORN.EGA" "$WORK/viewer.err" || fail "no message for the removed VORN.EGA"
e2e_expect_image "$WORK/game3.png" room "the last good picture while VORN.EGA is missing" \
  "The last good picture: failure 53: $GAME/VORN.EGA: cannot open: No such file or directory"
mv "$WORK/VORN.EGA.away" "$GAME/VORN.EGA"
sleep 1
e2e_last_key Escape
e2e_wait_viewer 2
echo "ok: a game file removed under the watch leaves the last good picture"

# Reading a source folder of large maps takes seconds (over 3 s on a quiet machine before reads
# heeded the interrupt): SIGTERM ends view in the middle of it. The bound leaves room for a machine
# loaded by the other tests.
SLOW="$WORK/slow"
"$TOOL" pack "$SRC" "$WORK/slow-game" >/dev/null
"$TOOL" unpack --rooms tmx "$WORK/slow-game" "$SLOW" >/dev/null
python3 - "$SLOW/rooms" <<'PY'
import pathlib, sys
pad = " <group/>\n" * 1600000  # 16 MB of elements the reader passes over
for path in pathlib.Path(sys.argv[1]).glob("room-*.tmx"):
    text = path.read_text()
    path.write_text(text.replace("</map>", pad + "</map>"))
PY
("$TOOL" view "$SLOW" >"$WORK/viewer.out" 2>"$WORK/viewer.err") &
VIEWER_PID=$!
sleep 0.3
started=$(date +%s%N)
kill -s TERM "$VIEWER_PID"
e2e_wait_viewer 10
took=$((($(date +%s%N) - started) / 1000000))
[ "$took" -le 1500 ] || fail "SIGTERM while view read its sources took ${took} ms to end it"
echo "ok: SIGTERM while reading the sources ended view in ${took} ms"

# A user whose inotify instances are all taken (here: nobody's, taken by a helper of the test's):
# view --watch says so on standard error and in the title, and still follows the folder by looking.
if [ "$(id -u)" -eq 0 ]; then
  POLL="$WORK/poll"
  cp -r "$SRC" "$POLL"
  chmod a+x "$WORK"
  chmod -R a+rwX "$POLL"
  as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
  # Debian's own Python: nobody may not reach the one on root's path.
  as_nobody /usr/bin/python3 -c '
import ctypes, sys, time
libc = ctypes.CDLL(None, use_errno=True)
held = []
while libc.inotify_init() >= 0:
    held.append(1)
print("holding", len(held), flush=True)
time.sleep(60)
' >"$WORK/holder.out" &
  HOLDER_PID=$!
  for _ in $(seq 100); do grep -q holding "$WORK/holder.out" && break; sleep 0.05; done
  grep -q holding "$WORK/holder.out" || fail "the helper holding nobody's inotify instances did not start"
  e2e_start_viewer "$POLL" setpriv --reuid=nobody --regid=nogroup --clear-groups "$TOOL" view --watch --room 3 "$POLL"
  sleep 0.5
  grep -q "^view --watch: cannot watch $POLL for changes: .*every 0.5 s instead" "$WORK/viewer.err" ||
    fail "no word on standard error that the folder cannot be watched"
  case "$(e2e_title)" in
    *"room 3"*"not watched, looked at every 500 ms"*) ;;
    *) fail "the title '$(e2e_title)' does not say that the folder is not watched" ;;
  esac
  cp "$POLL/rooms/room-03.txt" "$WORK/room-03.poll"
  printf 'this line is no room row\n' >>"$POLL/rooms/room-03.txt"
  sleep 1.5
  grep -q "^failure 5: .*room-03.txt:[0-9]*:[0-9]*: " "$WORK/viewer.err" || fail "the change was not seen by looking"
  e2e_last_key Escape
  e2e_wait_viewer 2
  kill "$HOLDER_PID" 2>/dev/null || true
  wait "$HOLDER_PID" 2>/dev/null || true
  echo "ok: with no inotify left, view --watch says so and looks at the folder"
fi
