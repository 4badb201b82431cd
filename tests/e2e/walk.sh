#!/usr/bin/env bash
# The whole program in a real window, in both display modes: title, a key, the mode choice, rooms
# forward and back across the 25/1 wrap (grey arrows and the keypad's arrows with Num Lock off),
# both switches, a key the room view ignores, Esc. At each stop the window's picture, read back to
# 320 x 200 colour numbers, must equal what `vornlens-tool replay` draws for the same keys; only the
# pixels that move with the clock (the title prompt, the two blinking dots) may differ.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)

# Pairs of an X key name and the replay's name for the same key.
ROOM_KEYS=(
  "Left left" "KP_Up up" "KP_Left left" "Right right" "Down down" "KP_Right right" "KP_Down down"
  "1 1" "Up up" "2 2" "3 3" "F1 f1" "1 1"
)

walk() {
  local choice=$1 keys step xkey rkey
  e2e_start_viewer "$GAME"
  e2e_expect_picture "" title
  e2e_key a
  e2e_expect_picture "a" choice
  e2e_key "$choice"
  keys="a,$choice"
  e2e_expect_picture "$keys" room
  for step in "${ROOM_KEYS[@]}"; do
    read -r xkey rkey <<<"$step"
    e2e_key "$xkey"
    keys="$keys,$rkey"
    e2e_expect_picture "$keys" room
  done
  e2e_last_key Escape
  e2e_wait_viewer 10
  e2e_check_exit_screen "walk with '$choice'"
}

walk 1
walk 2
