#!/usr/bin/env bash
# Closing the window through the window manager (a polite WM_DELETE_WINDOW, as the title bar's close
# button sends, not a destroyed window), or SIGINT/SIGTERM from the terminal, ends the viewer
# through the exit screen from every screen: the files are closed, the credits printed, status 0
# after a close, 130 after SIGINT and 143 after SIGTERM, as a shell expects.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)

# The status after ending with $1 (close, INT or TERM).
status_after() {
  case "$1" in
    INT) echo 130 ;;
    TERM) echo 143 ;;
    *) echo 0 ;;
  esac
}

# $1: keys that lead to the screen ("" for the title screen); $2: how to end: close, INT or TERM.
end_on_screen() {
  local keys=$1 how=$2 key
  e2e_start_viewer "$GAME"
  sleep 0.3
  for key in $keys; do
    e2e_key "$key"
    sleep 0.3
  done
  case "$how" in
    close) e2e_close_window ;;
    *) kill -s "$how" "$VIEWER_PID" ;;
  esac
  e2e_wait_viewer 10
  e2e_check_exit_screen "$how on the screen after '${keys}'" "$(status_after "$how")"
}

end_on_screen "" close
end_on_screen "a" close
end_on_screen "a 1" close
end_on_screen "a 2 Right" close
end_on_screen "" TERM
end_on_screen "a" INT
end_on_screen "a 1 Right" INT
end_on_screen "a 2" TERM

# Glyph letters of megabytes (any length is allowed) make reading and drawing slow: the program
# still ends at once, in the middle of reading the letters (before any window) or of drawing them.
HUGE="$WORK/huge"
mkdir -p "$HUGE"
cp "$GAME"/* "$HUGE"/
python3 "$E2E_DIR/huge_letters.py" "$HUGE"

# $1: seconds to wait first ("window": until the window shows); $2: close, INT or TERM.
end_huge() {
  local when=$1 how=$2 started took
  if [ "$when" = window ]; then
    e2e_start_viewer "$HUGE"
  else
    (cd "$HUGE" && exec "$VIEWER" >"$WORK/viewer.out" 2>"$WORK/viewer.err") &
    VIEWER_PID=$!
    sleep "$when"
  fi
  started=$(date +%s%N)
  case "$how" in
    close) e2e_close_window ;;
    *) kill -s "$how" "$VIEWER_PID" ;;
  esac
  e2e_wait_viewer 10
  took=$((($(date +%s%N) - started) / 1000000))
  [ "$took" -le 1000 ] || fail "$how with huge letters took ${took} ms to end"
  e2e_check_exit_screen "$how with huge letters after '${when}' (${took} ms)" "$(status_after "$how")"
}

end_huge 0.5 TERM
end_huge 1 INT
end_huge window close
end_huge window TERM

# A close on the held exit screen ends it at once too.
e2e_reach_exit_screen "$GAME"
started=$(date +%s%N)
e2e_close_window
e2e_wait_viewer 10
took=$((($(date +%s%N) - started) / 1000000))
[ "$took" -le 1000 ] || fail "a close on the exit screen took ${took} ms"
e2e_check_exit_screen "close on the held exit screen (${took} ms)"
