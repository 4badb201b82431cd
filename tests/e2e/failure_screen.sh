#!/usr/bin/env bash
# A failure shows in the window and stays until a key: its screen as a text screen, its cause in
# the title, on standard error and in a strip under the screen's picture (in full screen too), its lines on standard output, its code as the exit status. Also
# when it comes before any graphics screen (a file missing at start-up), when a window opens for
# it.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME="$WORK/broken"
cp -r "$(e2e_game_dir)" "$GAME"

# $1: the file taken away; $2: keys leading to the failure; $3: the replay keys of the same screen.
failure_held() {
  local missing=$1 keys=$2 replay=$3 key
  rm -f "$GAME"/*
  cp "$(e2e_game_dir)"/* "$GAME"/
  rm "$GAME/$missing"
  e2e_start_viewer "$GAME"
  for key in $keys; do
    sleep 0.3
    e2e_key "$key"
  done
  case "$(e2e_title)" in
    "Vornlens — failure 53: "*"$missing"*) ;;
    *) sleep 1; case "$(e2e_title)" in
         "Vornlens — failure 53: "*"$missing"*) ;;
         *) fail "title '$(e2e_title)' does not name failure 53 and $missing" ;;
       esac ;;
  esac
  e2e_expect_picture "$replay" text "failure 53: $(sed -n 's/^failure 53: //p' "$WORK/viewer.err")"
  sleep 6
  kill -0 "$VIEWER_PID" 2>/dev/null || fail "the failure screen did not wait for a key"
  e2e_last_key Return
  e2e_wait_viewer 2
  [ "$VIEWER_STATUS" -eq 53 ] || fail "status $VIEWER_STATUS, not 53"
  grep -q "^failure 53: .*$missing" "$WORK/viewer.err" || fail "standard error does not give the cause"
  python3 - "$WORK/viewer.out" <<'PY' || fail "the failure screen's lines differ"
import sys
lines = open(sys.argv[1]).read().splitlines()
assert lines == ["Vorn.tit, Vorn.dat, Vorn.cga, Vorn.ega and/or Vorn.roo haven't been detected.",
                 "Please make sure you've put this program in your Bellomarti directory."], lines
PY
  echo "ok: failure 53 without $missing held until a key"
}

failure_held VORN.CGA "a 2" "a,2"
failure_held VORN.ROO "" ""

# The cause in full screen: under the failure screen, in the strip below its picture, which is the
# program's own text screen, unchanged.
rm -f "$GAME"/*
cp "$(e2e_game_dir)"/* "$GAME"/
truncate -s 200 "$GAME/VORN.EGA"
e2e_start_viewer "$GAME"
sleep 0.3
e2e_key a
sleep 0.3
e2e_key 1
e2e_wait_title "Vornlens — failure 54: $(sed -n 's/^failure 54: //p' "$WORK/viewer.err")" 5
e2e_key F11
sleep 0.5
read -r width height < <(xdotool getwindowgeometry "$WIN" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\)$/\1 \2/p')
[ "$width x $height" = "1280 x 1024" ] || fail "F11 on the failure screen: the window is $width x $height, not the screen"
"$TOOL" replay --game "$GAME" --keys a,1 --out "$WORK/short-ega.png" >/dev/null 2>&1 || true
cause=$(sed -n 's/^failure 54: //p' "$WORK/viewer.err")
e2e_expect_image "$WORK/short-ega.png" text "failure 54 in full screen with its cause under it" "failure 54: $cause"
e2e_last_key Return
e2e_wait_viewer 2
[ "$VIEWER_STATUS" -eq 54 ] || fail "status $VIEWER_STATUS, not 54"
echo "ok: the cause of failure 54 shows in full screen"
