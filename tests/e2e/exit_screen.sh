#!/usr/bin/env bash
# The viewer in a real window, driven by real key events: a key ends the title screen, "2" picks
# the 4-colour display, Esc leaves the room view; the exit screen's lines come out on standard
# output and the exit status is 0.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)
e2e_start_viewer "$GAME"
sleep 0.3
e2e_key a
sleep 0.3
e2e_key 2
sleep 0.3
e2e_last_key Escape
e2e_wait_viewer 10
e2e_check_exit_screen "a, 2, Esc"
