#!/usr/bin/env bash
# Closing the window through the window manager (a polite WM_DELETE_WINDOW, as the title bar's close
# button sends, not a destroyed window), or SIGINT/SIGTERM from the terminal, ends the viewer
# through the exit screen from every screen: the files are closed, the credits printed, status 0.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)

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
    close) wmctrl -F -c Vornlens ;;
    *) kill -s "$how" "$VIEWER_PID" ;;
  esac
  e2e_wait_viewer 10
  e2e_check_exit_screen "$how on the screen after '${keys}'"
}

end_on_screen "" close
end_on_screen "a" close
end_on_screen "a 1" close
end_on_screen "a 2 Right" close
end_on_screen "" TERM
end_on_screen "a" INT
end_on_screen "a 1 Right" INT
end_on_screen "a 2" TERM
