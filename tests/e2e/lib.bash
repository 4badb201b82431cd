# Shared set-up of the real-window tests: a private X display (Xvfb) with a small window manager
# (openbox), the viewer started in a game directory, real X key events (xdotool through XTEST) and
# screenshots of the window (ImageMagick's import). Everything started here is stopped on exit.
# Sourced by the test scripts (tests/e2e/*.sh); $1 of the script is the build directory.
set -euo pipefail
# The window titles are UTF-8: the X tools must read them so.
export LC_ALL=C.UTF-8

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
VIEWER="$BUILD/vornlens"
TOOL="$BUILD/vornlens-tool"
WORK=$(mktemp -d /tmp/vornlens-e2e.XXXXXX)
XVFB_PID=""
WM_PID=""
VIEWER_PID=""
WIN=""

e2e_cleanup() {
  local pid
  for pid in "$VIEWER_PID" "$WM_PID" "$XVFB_PID"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$WORK/viewer.err" ]; then
    echo "--- viewer stderr:" >&2
    cat "$WORK/viewer.err" >&2
  fi
  exit 1
}

for tool in Xvfb openbox xdotool wmctrl import python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

# Xvfb picks a free display number itself and reports it (no race with other servers).
e2e_start_display() {
  local fifo="$WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  local tries=0
  until wmctrl -m >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "openbox did not start"
    sleep 0.05
  done
}

# The game directory: the demo game when the build holds all five files, else a small one made here.
e2e_game_dir() {
  local demo="$BUILD/demo-game" name
  while read -r name; do
    if ! find "$demo" -maxdepth 1 -iname "$name" 2>/dev/null | grep -q .; then
      python3 "$E2E_DIR/make_game.py" "$WORK/game"
      echo "$WORK/game"
      return
    fi
  done <"$BUILD/game-files.txt"
  echo "$demo"
}

# The window is found by its class: xdotool cannot match a title that is not Latin-1 (ours hold a
# dash), though it reads it.
# Starts the viewer in directory $1 and waits for its window; sets VIEWER_PID and WIN. A command
# after the directory runs instead of the viewer (vornlens-tool view ...).
e2e_start_viewer() {
  local dir=$1
  shift
  [ $# -gt 0 ] || set -- "$VIEWER"
  (cd "$dir" && exec "$@" >"$WORK/viewer.out" 2>"$WORK/viewer.err") &
  VIEWER_PID=$!
  WIN=$(timeout 20 xdotool search --sync --onlyvisible --class '^vornlens' | head -n 1) || true
  [ -n "$WIN" ] || fail "no window of $(basename "$1") appeared"
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
}

# Real key events to the focused window (xdotool sends them through XTEST then).
e2e_key() {
  xdotool key --window "$WIN" --delay 40 "$@"
}

# A key that ends the program. The window may be gone before xdotool is done with it, and an
# xdotool that stops halfway would leave the key held down (repeating into the next test's
# window): so the key goes to whatever has the focus, with no reference to the window.
e2e_last_key() {
  xdotool key "$@"
}

# Waits at most $1 seconds for the viewer to end; sets VIEWER_STATUS.
e2e_wait_viewer() {
  local limit=$1 waited=0
  while kill -0 "$VIEWER_PID" 2>/dev/null; do
    waited=$((waited + 1))
    [ "$waited" -le $((limit * 20)) ] || fail "the viewer did not end within ${limit}s"
    sleep 0.05
  done
  VIEWER_STATUS=0
  wait "$VIEWER_PID" || VIEWER_STATUS=$?
  VIEWER_PID=""
}

# The exit screen's lines exactly, with the addresses this build was configured with.
e2e_expected_exit_screen() {
  local email web
  email=$(sed -n 's/^VORN_CONTACT_EMAIL:STRING=//p' "$BUILD/CMakeCache.txt")
  web=$(sed -n 's/^VORN_WEB_ADDRESS:STRING=//p' "$BUILD/CMakeCache.txt")
  printf '\n\nFeel free to send suggestions or report bugs to:\n%s\n\nOr pay a visit to our site at:\n%s\n' "$email" "$web"
}

# $1: what ended the program; $2: the exit status expected (0 unless told: 130 after SIGINT, 143
# after SIGTERM).
e2e_check_exit_screen() {
  local what=$1 want=${2:-0}
  [ "$VIEWER_STATUS" -eq "$want" ] || fail "$what: exit status $VIEWER_STATUS, not $want"
  if ! diff <(e2e_expected_exit_screen) "$WORK/viewer.out" >"$WORK/exit.diff"; then
    cat "$WORK/exit.diff" >&2
    fail "$what: the exit screen's lines differ"
  fi
  echo "ok: $what"
}

e2e_screenshot() {
  import -window "$WIN" -depth 8 "ppm:$1"
}

# CPU time of the viewer so far, in nanoseconds, over all its threads (the scheduler's own count,
# finer than the clock ticks of /proc/PID/stat, whose 10 ms steps are a fifth of an idle budget).
e2e_cpu_ns() {
  cat "/proc/$VIEWER_PID"/task/*/schedstat | awk '{sum += $1} END {printf "%d\n", sum}'
}

# The window's title.
e2e_title() {
  xdotool getwindowname "$WIN"
}

# Waits at most $2 seconds for the window's title to be $1.
e2e_wait_title() {
  local want=$1 limit=$2 waited=0
  until [ "$(e2e_title 2>/dev/null)" = "$want" ]; do
    waited=$((waited + 1))
    [ "$waited" -le $((limit * 20)) ] || fail "the title is '$(e2e_title 2>/dev/null)', not '$want'"
    sleep 0.05
  done
}

# Asks the window to close, as its title bar's close button does.
e2e_close_window() {
  wmctrl -i -c "$WIN"
}

# Waits until the window shows the picture in PNG $1, allowing the moving pixels of screen $2; $3
# says what it is. With $4, the notice strip under the picture must show that text.
e2e_expect_image() {
  local expected=$1 screen=$2 what=$3 shot="$WORK/shot.ppm" notice=()
  [ $# -lt 4 ] || notice=(--notice "$4")
  for _ in $(seq 1 20); do
    e2e_screenshot "$shot"
    if python3 "$E2E_DIR/compare_shot.py" "$shot" "$expected" "$screen" "${notice[@]}" >"$WORK/compare.log"; then
      echo "ok: $what ($(cat "$WORK/compare.log"))"
      return 0
    fi
    sleep 0.15
  done
  cat "$WORK/compare.log" >&2
  cp "$shot" "/tmp/vornlens-e2e-failed-shot.ppm" 2>/dev/null || true
  fail "the window does not show $what (last screenshot: /tmp/vornlens-e2e-failed-shot.ppm)"
}

# Compares the window with the replay of the same keys ($1, comma-separated; "" for none), allowing
# the moving pixels of screen $2 (title, choice, room). The window may lag behind the keys a moment.
# With $3, the notice strip under the picture must show that text.
e2e_expect_picture() {
  local keys=$1 screen=$2 expected="$WORK/expected.png" notice=("${@:3}")
  local args=(replay --game "$GAME" --format png --out "$expected")
  [ -z "$keys" ] || args+=(--keys "$keys")
  rm -f "$expected"
  # A run that ends on the failure screen writes its picture and ends with the failure's code.
  "$TOOL" "${args[@]}" >/dev/null 2>&1 || [ -s "$expected" ] || fail "replay of '$keys' failed"
  e2e_expect_image "$expected" "$screen" "picture after '${keys}'" "${notice[@]}"
}

# Starts the viewer in directory $1 and walks it to the held exit screen (a key, then Esc on the
# colour choice).
e2e_reach_exit_screen() {
  e2e_start_viewer "$1"
  sleep 0.3
  e2e_key a
  e2e_wait_title "Vornlens — choose colours" 5
  e2e_key Escape
  e2e_wait_title "Vornlens — exit" 5
}

# Drops of files and folders onto the window, as a file manager makes them: tests/e2e/xdnd_drop.py
# plays the file manager's side of the XDND protocol, with Debian's python3-xlib (whatever python3
# comes first in PATH).
E2E_DROP_PYTHON=/usr/bin/python3
e2e_require_drops() {
  "$E2E_DROP_PYTHON" -c "import Xlib" 2>/dev/null || fail "python3-xlib is not installed (apt-get install python3-xlib)"
}
# $1: the path dropped onto the window.
e2e_drop() {
  "$E2E_DROP_PYTHON" "$E2E_DIR/xdnd_drop.py" "$WIN" "$1" || fail "the window did not take the drop of $1"
}

# Changes the map character at row $2, column $3 (both from 0) of the room source $1 to another
# one of the rows around it, so that the room's picture changes; writes the result to $4 (default
# $1 itself).
e2e_change_room_cell() {
  python3 - "$1" "$2" "$3" "${4:-$1}" <<'PY'
import sys
path, row, column, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lines = open(path).read().split("\n")
chars = sorted(set("".join(lines[row:row + 3])) - {" "})
here = lines[row][column]
lines[row] = lines[row][:column] + (chars[0] if here != chars[0] else chars[-1]) + lines[row][column + 1:]
open(out, "w").write("\n".join(lines))
PY
}
