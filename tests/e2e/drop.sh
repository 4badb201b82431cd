#!/usr/bin/env bash
# A folder, or a file of it, dropped onto the viewer's window starts the viewer again in that folder:
# the same process (the same program, started anew), now reading the dropped game. The drop is a
# real one: tests/e2e/xdnd_drop.py plays a file manager's side of the XDND protocol over the X
# connection, so SDL sees what a drag from a file manager gives it.
source "$(dirname "$0")/lib.bash"

e2e_require_drops

e2e_start_display
GAME=$(e2e_game_dir)
EMPTY="$WORK/empty"
mkdir -p "$EMPTY"
OTHER="$WORK/other game"
mkdir -p "$OTHER"
cp "$GAME"/* "$OTHER"/

# $1: the folder the viewer must now be reading; waits for the new window.
expect_restarted_in() {
  local want=$1 tries=0
  until [ "$(readlink "/proc/$VIEWER_PID/cwd" 2>/dev/null)" = "$want" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "the viewer runs in $(readlink "/proc/$VIEWER_PID/cwd"), not $want"
    sleep 0.05
  done
  WIN=$(timeout 20 xdotool search --sync --onlyvisible --class '^vornlens' | head -n 1) || true
  [ -n "$WIN" ] || fail "no window after the drop"
  [ "$(xdotool search --onlyvisible --class '^vornlens' | wc -l)" -eq 1 ] || fail "more than one window after the drop"
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
}

# Started in a folder without a game: the failure screen, its cause under it.
e2e_start_viewer "$EMPTY"
cause=$(sed -n 's/^failure 53: //p' "$WORK/viewer.err" | head -n 1)
[ -n "$cause" ] || { sleep 1; cause=$(sed -n 's/^failure 53: //p' "$WORK/viewer.err" | head -n 1); }
"$TOOL" replay --game "$EMPTY" --out "$WORK/missing.png" >/dev/null 2>&1 || true
e2e_expect_image "$WORK/missing.png" text "the failure screen of an empty folder" "failure 53: $cause"

# A file of a game dropped: the viewer starts again in its folder, on the title screen.
first_pid=$VIEWER_PID
e2e_drop "$GAME/VORN.ROO"
expect_restarted_in "$GAME"
[ "$VIEWER_PID" = "$first_pid" ] || fail "the drop started another process"
e2e_wait_title "Vornlens — title" 5
e2e_expect_picture "" title
echo "ok: a dropped file starts the viewer again in its folder"

# A folder dropped (with a blank in its name), from a room.
e2e_key a 1
e2e_wait_title "Vornlens — room 1 — 16 colours — hidden walls hidden, walk-through walls shown" 5
e2e_drop "$OTHER"
expect_restarted_in "$OTHER"
e2e_wait_title "Vornlens — title" 5
echo "ok: a dropped folder starts the viewer again in it"

e2e_key a
e2e_wait_title "Vornlens — choose colours" 5
e2e_last_key Escape
sleep 0.3
e2e_last_key Return
e2e_wait_viewer 10
[ "$VIEWER_STATUS" -eq 0 ] || fail "status $VIEWER_STATUS after Esc, not 0"
# The first run's failure screen printed its lines before the drops; the last run's exit screen
# follows them.
e2e_expected_exit_screen >"$WORK/exit.expected"
tail -n "$(wc -l <"$WORK/exit.expected")" "$WORK/viewer.out" | diff "$WORK/exit.expected" - >&2 ||
  fail "the exit screen's lines differ"
echo "ok: the last run ends through its exit screen"
