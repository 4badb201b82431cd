#!/usr/bin/env bash
# Left alone on the title screen, the mode-choice screen and a room, the viewer uses under 2 % of one
# core, and its timed effects keep going meanwhile: the title prompt's colours rotate (every 0.2 s)
# and the mode-choice dots blink (every 0.0625 s), as a series of screenshots shows.
# A loaded machine must not tip either check. The CPU is the process's own time against wall time,
# in four samples of 2 s, of which the lowest counts: load adds to a sample (a wake-up that waits
# for a core runs longer), never takes away, so an idle loop shows in its quietest sample. The
# effects are watched until they changed twice, up to 60 screenshots: load only slows the shots.
source "$(dirname "$0")/lib.bash"

SAMPLES=4
SAMPLE_SECONDS=2
LIMIT_PERCENT=2

e2e_start_display
GAME=$(e2e_game_dir)

measure() {
  local what=$1 cpu0 cpu1 wall0 wall1 samples=() lowest
  sleep 0.5  # the screen's first drawing is not idling
  for _ in $(seq 1 "$SAMPLES"); do
    cpu0=$(e2e_cpu_ns)
    wall0=$(date +%s%N)
    sleep "$SAMPLE_SECONDS"
    cpu1=$(e2e_cpu_ns)
    wall1=$(date +%s%N)
    samples+=("$(awk -v c=$((cpu1 - cpu0)) -v w=$((wall1 - wall0)) 'BEGIN {printf "%.3f", 100 * c / w}')")
  done
  lowest=$(printf '%s\n' "${samples[@]}" | sort -g | head -n 1)
  echo "idle CPU on the $what: ${samples[*]} % of one core in ${SAMPLE_SECONDS} s samples; the lowest, ${lowest} %, counts"
  awk -v p="$lowest" -v l="$LIMIT_PERCENT" 'BEGIN {exit !(p < l)}' ||
    fail "the $what uses ${lowest}% of a core even in its quietest ${SAMPLE_SECONDS} s (samples: ${samples[*]} %), not under ${LIMIT_PERCENT}%"
}

# Screenshots of a region until it changed twice, at most 60: prints "CHANGES SHOTS".
count_changes() {
  local x0=$1 x1=$2 y0=$3 y1=$4 previous="" now changes=0 shots=0
  while [ "$changes" -lt 2 ] && [ "$shots" -lt 60 ]; do
    e2e_screenshot "$WORK/series.ppm"
    shots=$((shots + 1))
    now=$(python3 "$E2E_DIR/compare_shot.py" --region "$WORK/series.ppm" "$x0" "$x1" "$y0" "$y1" | md5sum)
    if [ -n "$previous" ] && [ "$now" != "$previous" ]; then changes=$((changes + 1)); fi
    previous=$now
  done
  echo "$changes $shots"
}

e2e_start_viewer "$GAME"
measure "title screen"
read -r changes shots < <(count_changes 78 245 105 113)
echo "title prompt: $changes changes in $shots screenshots"
[ "$changes" -ge 2 ] || fail "the title prompt stopped rotating ($changes changes in $shots screenshots)"

e2e_key a
measure "mode-choice screen"
read -r changes shots < <(count_changes 66 75 138 139)
echo "blinking dots: $changes changes in $shots screenshots"
[ "$changes" -ge 2 ] || fail "the dots stopped blinking ($changes changes in $shots screenshots)"

e2e_key 1
measure "room view"
e2e_last_key Escape
e2e_wait_viewer 10
e2e_check_exit_screen "idle run"
