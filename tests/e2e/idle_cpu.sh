#!/usr/bin/env bash
# Left alone on the title screen, the mode-choice screen and a room for 3 s each, the viewer uses
# under 2 % of one core (utime + stime from /proc), and its timed effects keep going meanwhile: the
# title prompt's colours rotate (every 0.2 s) and the mode-choice dots blink (every 0.0625 s), as a
# series of screenshots shows (at least two changes in twelve shots: a slow machine spaces its shots
# widely enough that a pattern of period 0.6 s can come round between two of them).
source "$(dirname "$0")/lib.bash"

SECONDS_PER_SCREEN=3
LIMIT_PERCENT=2
TICKS=$(getconf CLK_TCK)

e2e_start_display
GAME=$(e2e_game_dir)

measure() {
  local what=$1 before after percent
  sleep 0.5  # the screen's first drawing is not idling
  before=$(e2e_cpu_ticks)
  sleep "$SECONDS_PER_SCREEN"
  after=$(e2e_cpu_ticks)
  percent=$(awk -v t=$((after - before)) -v hz="$TICKS" -v s="$SECONDS_PER_SCREEN" 'BEGIN {printf "%.2f", 100 * t / hz / s}')
  echo "idle CPU on the $what: ${percent}% of one core ($((after - before)) ticks of 1/${TICKS} s in ${SECONDS_PER_SCREEN} s)"
  awk -v p="$percent" -v l="$LIMIT_PERCENT" 'BEGIN {exit !(p < l)}' || fail "the $what uses ${percent}% of a core, not under ${LIMIT_PERCENT}%"
}

# How often the sampled region changed over a series of screenshots.
count_changes() {
  local x0=$1 x1=$2 y0=$3 y1=$4 shots=$5 previous="" now changes=0 k
  for k in $(seq 1 "$shots"); do
    e2e_screenshot "$WORK/series.ppm"
    now=$(python3 "$E2E_DIR/compare_shot.py" --region "$WORK/series.ppm" "$x0" "$x1" "$y0" "$y1" | md5sum)
    if [ -n "$previous" ] && [ "$now" != "$previous" ]; then changes=$((changes + 1)); fi
    previous=$now
  done
  echo "$changes"
}

e2e_start_viewer "$GAME"
measure "title screen"
changes=$(count_changes 78 245 105 113 12)
echo "title prompt: $changes changes in 12 screenshots"
[ "$changes" -ge 2 ] || fail "the title prompt stopped rotating ($changes changes)"

e2e_key a
measure "mode-choice screen"
changes=$(count_changes 66 75 138 139 12)
echo "blinking dots: $changes changes in 12 screenshots"
[ "$changes" -ge 2 ] || fail "the dots stopped blinking ($changes changes)"

e2e_key 1
measure "room view"
e2e_last_key Escape
e2e_wait_viewer 10
e2e_check_exit_screen "idle run"
