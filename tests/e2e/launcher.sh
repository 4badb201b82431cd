#!/usr/bin/env bash
# vornlens-launch, the menu entry's way into the viewer: it asks for the game folder with the
# folder chooser the first time, remembers it under $XDG_CONFIG_HOME and starts the viewer there
# (a viewer that takes no arguments, in its current folder); the next time it starts there at
# once. Cancelling starts nothing; without a chooser it says so and shows the demo game. The
# chooser here is a stand-in for zenity that answers as the user would: the dialog itself is
# zenity's, not the launcher's.
source "$(dirname "$0")/lib.bash"

LAUNCH="$BUILD/vornlens-launch"
[ -x "$LAUNCH" ] || fail "$LAUNCH is missing"
e2e_start_display
GAME=$(e2e_game_dir)
CHOSEN="$WORK/my game"
mkdir -p "$CHOSEN"
cp "$GAME"/* "$CHOSEN"/
export XDG_CONFIG_HOME="$WORK/config"
REMEMBERED="$XDG_CONFIG_HOME/vornlens/last-game-folder"

# A zenity that logs its arguments and answers with $CHOOSER_ANSWER (status 1: cancelled).
STUB="$WORK/stub"
mkdir -p "$STUB"
cat >"$STUB/zenity" <<'SH'
#!/bin/sh
printf '%s\n' "$*" >>"$CHOOSER_LOG"
[ -n "$CHOOSER_ANSWER" ] || exit 1
printf '%s\n' "$CHOOSER_ANSWER"
SH
chmod +x "$STUB/zenity"
export CHOOSER_LOG="$WORK/chooser.log"
: >"$CHOOSER_LOG"

# $1: the folder the viewer must run in.
expect_viewer_in() {
  [ "$(readlink "/proc/$VIEWER_PID/cwd")" = "$1" ] || fail "the viewer runs in $(readlink "/proc/$VIEWER_PID/cwd"), not $1"
  e2e_wait_title "Vornlens — title" 5
  e2e_close_window
  e2e_wait_viewer 10
}

# The first time: the chooser asks, the folder is remembered, the viewer starts in it.
CHOOSER_ANSWER=$CHOSEN e2e_start_viewer "$WORK" env PATH="$STUB:$PATH" "$LAUNCH"
expect_viewer_in "$CHOSEN"
[ "$(wc -l <"$CHOOSER_LOG")" -eq 1 ] || fail "the chooser was asked $(wc -l <"$CHOOSER_LOG") times, not once"
grep -q -- "--directory" "$CHOOSER_LOG" || fail "the chooser was not asked for a folder: $(cat "$CHOOSER_LOG")"
[ "$(cat "$REMEMBERED")" = "$CHOSEN" ] || fail "the launcher remembered '$(cat "$REMEMBERED" 2>/dev/null)'"
echo "ok: the first start asks for the folder, remembers it and starts the viewer there"

# The next time: straight into the remembered folder, no question.
CHOOSER_ANSWER=/nowhere e2e_start_viewer "$WORK" env PATH="$STUB:$PATH" "$LAUNCH"
expect_viewer_in "$CHOSEN"
[ "$(wc -l <"$CHOOSER_LOG")" -eq 1 ] || fail "the chooser was asked again"
echo "ok: the next start goes to the remembered folder"

# --choose, cancelled: nothing starts, the remembered folder stays.
status=0
CHOOSER_ANSWER="" PATH="$STUB:$PATH" timeout 10 "$LAUNCH" --choose || status=$?
[ "$status" -eq 0 ] || fail "a cancelled choice ended with status $status"
[ "$(wc -l <"$CHOOSER_LOG")" -eq 2 ] || fail "--choose did not ask"
[ "$(cat "$REMEMBERED")" = "$CHOSEN" ] || fail "a cancelled choice changed the remembered folder"
[ -z "$(xdotool search --onlyvisible --class '^vornlens' 2>/dev/null)" ] || fail "a cancelled choice opened a window"
echo "ok: a cancelled choice starts nothing"

# No chooser installed (a PATH with the shell's tools alone), nothing chosen yet: it says so and
# shows the demo game.
BARE="$WORK/bare"
mkdir -p "$BARE"
for tool in dirname cat mkdir mv; do ln -s "$(command -v "$tool")" "$BARE/$tool"; done
rm -rf "$XDG_CONFIG_HOME"
e2e_start_viewer "$WORK" env PATH="$BARE" "$LAUNCH"
grep -q "no folder chooser is installed (zenity or kdialog): showing the demo game" "$WORK/viewer.err" ||
  fail "no word about the missing chooser: $(cat "$WORK/viewer.err")"
expect_viewer_in "$(cd "$BUILD/demo-game" && pwd)"
echo "ok: without a chooser the launcher says so and shows the demo game"

# A folder named: started there and remembered.
e2e_start_viewer "$WORK" env PATH="$BARE" "$LAUNCH" "$CHOSEN"
expect_viewer_in "$CHOSEN"
[ "$(cat "$REMEMBERED")" = "$CHOSEN" ] || fail "a named folder was not remembered"
echo "ok: a named folder is started in and remembered"
