#!/usr/bin/env bash
# The viewer in a real window, driven by real key events: a key ends the title screen, "2" picks
# the 4-colour display, Esc leaves the room view; the exit screen shows in the window, its lines
# come out on standard output, a key (or five seconds) ends the program, and the exit status is 0.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)

e2e_start_viewer "$GAME"
sleep 0.3
e2e_key a
sleep 0.3
e2e_key 2
e2e_wait_title "Vornlens — room 1 — 4 colours — hidden walls hidden, walk-through walls shown" 5
e2e_key Escape
e2e_wait_title "Vornlens — exit" 5
e2e_expect_picture "a,2,esc" text
sleep 1
kill -0 "$VIEWER_PID" 2>/dev/null || fail "the exit screen did not wait for a key"
e2e_last_key space
e2e_wait_viewer 2
e2e_check_exit_screen "a, 2, Esc, then a key"

# Left alone, the exit screen goes by itself after five seconds.
e2e_reach_exit_screen "$GAME"
started=$(date +%s%N)
e2e_wait_viewer 10
held=$((($(date +%s%N) - started) / 1000000))
[ "$held" -ge 4500 ] || fail "the exit screen went after ${held} ms, not five seconds"
e2e_check_exit_screen "a, Esc, then five seconds (${held} ms)"
