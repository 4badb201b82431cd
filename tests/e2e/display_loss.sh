#!/usr/bin/env bash
# The display going away under the running viewer (the X server ends): the viewer ends at once with
# the failure screen's lines for code 68 on standard output, the cause on standard error and status
# 68, not with Xlib's own message and status 1.
source "$(dirname "$0")/lib.bash"

e2e_start_display
GAME=$(e2e_game_dir)
e2e_start_viewer "$GAME"
sleep 0.3
e2e_key a
sleep 0.3
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
e2e_wait_viewer 5
[ "$VIEWER_STATUS" -eq 68 ] || fail "status $VIEWER_STATUS after the display went away, not 68"
grep -q "^report this number:  68 so I can fix it\.$" "$WORK/viewer.out" || fail "no failure screen for 68"
grep -q "^failure 68: .*display" "$WORK/viewer.err" || fail "standard error does not give the cause"
echo "ok: the display went away: failure 68"
