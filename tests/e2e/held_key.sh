#!/usr/bin/env bash
# A held arrow key moves at most one room per redraw: the flush before each step drops the key's
# backlog. To make the backlog certain, the viewer is stopped (SIGSTOP) while the key is held for
# a second and its repeats pile up, then continued: it must step exactly one room. The same for a
# burst of presses. Held while the viewer runs, the key steps at most once per press delivered
# (counted with xev on the same window, when xev is installed).
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)
e2e_start_viewer "$GAME"
sleep 0.3
e2e_key a
sleep 0.2
e2e_key 1
e2e_expect_picture "a,1" room

presses_delivered() {  # counts the KeyPress events xev saw in its log $1
  grep -c '^KeyPress event' "$1" || true
}

XEV=""
command -v xev >/dev/null && XEV=yes

hold_right() {  # $1: seconds
  if [ -n "$XEV" ]; then
    xev -id "$WIN" -event keyboard >"$WORK/xev.log" 2>/dev/null &
    XEV_PID=$!
    sleep 0.3
  fi
  xdotool keydown --window "$WIN" Right
  sleep "$1"
  xdotool keyup --window "$WIN" Right
  sleep 0.3
  if [ -n "$XEV" ]; then
    kill "$XEV_PID" 2>/dev/null || true
    wait "$XEV_PID" 2>/dev/null || true
    echo "presses delivered: $(presses_delivered "$WORK/xev.log")"
  fi
}

kill -STOP "$VIEWER_PID"
hold_right 1
kill -CONT "$VIEWER_PID"
e2e_expect_picture "a,1,right" room
echo "ok: a second's held key behind a busy viewer stepped one room"

kill -STOP "$VIEWER_PID"
xdotool key --window "$WIN" --delay 0 Right Right Right Right Right Right
sleep 0.2
kill -CONT "$VIEWER_PID"
e2e_expect_picture "a,1,right,right" room
echo "ok: six presses behind a busy viewer stepped one room"

# Held while the viewer runs: each press or repeat that arrives after the redraw steps once. A
# second at the X server's default repeat (after 660 ms, 25 a second) gives about ten presses, well
# short of the 25 steps that would bring the viewer back to the room it started from.
hold_right 1
delivered=99
[ -z "$XEV" ] || delivered=$(presses_delivered "$WORK/xev.log")
keys="a,1,right,right"
moved=""
for steps in $(seq 1 24); do
  keys="$keys,right"
  "$TOOL" replay --game "$GAME" --keys "$keys" --format png --out "$WORK/expected.png" >/dev/null
  e2e_screenshot "$WORK/shot.ppm"
  if python3 "$E2E_DIR/compare_shot.py" "$WORK/shot.ppm" "$WORK/expected.png" room >/dev/null; then
    moved=$steps
    break
  fi
done
[ -n "$moved" ] || fail "the held key left the viewer in no room reachable by 1 ... 24 steps"
echo "held 1 s while running: moved $moved rooms, $delivered presses delivered"
[ "$moved" -le "$delivered" ] || fail "moved $moved rooms on $delivered presses"

e2e_last_key Escape
e2e_wait_viewer 10
e2e_check_exit_screen "held keys"
