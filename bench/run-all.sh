#!/usr/bin/env bash
# Every speed and size figure of the project in one run, from a Release build in BUILD_DIR:
#   - the Google Benchmark suites (median of repetitions), with the room picture against the floor
#     of clearing and copying one page;
#   - in a real window under a private Xvfb: the start-up to the first picture and the key-to-present
#     latency (both from a second build with the latency probe, BUILD_DIR-probe), the idle CPU of
#     the title, mode-choice and room screens and of `vornlens-tool view --watch`, the time from a
#     stop (SIGTERM, SIGINT, a close) to the end in the middle of huge letters, and the peak memory
#     over a walk through the rooms;
#   - `vornlens-tool export --room all`: its peak memory, and its wall time against ImageMagick
#     encoding the same pictures;
#   - the lengths of share links on the demo: one room rewritten, every room, the whole demo as a
#     new room set;
#   - the web page in Chromium, Firefox and WebKit (BENCH_WEB_ENGINES narrows them): the site's
#     size gzipped and what its service worker keeps, the first picture after navigation, online and
#     offline from the cache, the keydown-to-canvas time measured inside the page.
# It ends with one table of figure, value, goal and verdict. A missed goal is a finding, not a
# failure; the status is 1 only when a figure could not be measured.
#
# Environment: BENCH_REPETITIONS (Google Benchmark repetitions, default 5), BENCH_FILTER (a
# --benchmark_filter regex), BENCH_SKIP_WINDOW=1 (no window figures), JOBS (build jobs).
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR   (a Release build of this tree, e.g. build-release)" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "$1" && pwd)
PROBE_BUILD="$BUILD-probe"
OUT="$BUILD/bench-results"
FIGURES="$OUT/figures.txt"
REPETITIONS=${BENCH_REPETITIONS:-5}
JOBS=${JOBS:-$(nproc)}
VIEWER="$BUILD/vornlens"
TOOL="$BUILD/vornlens-tool"
GAME="$BUILD/demo-game"
STARTUP_RUNS=10
LATENCY_PRESSES=200
LATENCY_KEY_DELAY_MS=30
IDLE_SECONDS=5
WALL_RUNS=7

# shellcheck source=bench/xsession.bash
source "$ROOT/bench/xsession.bash"

WORK=$(mktemp -d /tmp/vornlens-bench.XXXXXX)
# shellcheck disable=SC2317  # run by the trap below
cleanup() {
  xs_cleanup
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

problems=()
problem() {
  echo "bench: $*" >&2
  problems+=("$*")
}
section() { printf '\n== %s\n' "$*"; }
record() {
  echo "$1 $2" >>"$FIGURES"
  printf '  %-22s %s\n' "$1" "$2"
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) exit 1; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# --- what the run needs, checked before anything takes time -----------------------------------
missing=()
for tool in python3 cmake Xvfb openbox xdotool wmctrl mogrify pgrep awk; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/bin/time ] || missing+=("/usr/bin/time")
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: missing programs: ${missing[*]} (scripts/setup.sh installs them)" >&2
  exit 1
fi
for file in "$BUILD/bench/vorn_bench" "$VIEWER" "$TOOL"; do
  [ -x "$file" ] || { echo "bench: $file is missing: build $BUILD first" >&2; exit 1; }
done
while read -r name; do
  [ -f "$GAME/$name" ] || { echo "bench: the demo game is incomplete ($GAME/$name missing)" >&2; exit 1; }
done <"$BUILD/game-files.txt"
if [ "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD/CMakeCache.txt")" != "Release" ]; then
  echo "bench: warning: $BUILD is not a Release build; the figures will not be comparable" >&2
fi

mkdir -p "$OUT"
: >"$FIGURES"
echo "machine: $(nproc) processors, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)"
echo "results: $OUT"

# --- Google Benchmark --------------------------------------------------------------------------
section "Google Benchmark, median of $REPETITIONS repetitions"
# The repetitions of all the cases are run in a random order rather than case by case, so that a
# change of the machine's load while they run reaches the room picture and its floor alike.
bench_args=(--benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true
            --benchmark_enable_random_interleaving=true
            --benchmark_out="$OUT/vorn_bench.json" --benchmark_out_format=json)
[ -z "${BENCH_FILTER:-}" ] || bench_args+=(--benchmark_filter="$BENCH_FILTER")
rm -f "$OUT/vorn_bench.json"
if (cd "$WORK" && "$BUILD/bench/vorn_bench" "${bench_args[@]}" >"$OUT/vorn_bench.txt" 2>&1); then
  python3 "$ROOT/bench/summary.py" "$OUT/vorn_bench.json"
else
  tail -n 20 "$OUT/vorn_bench.txt" >&2
  problem "vorn_bench failed (whole output: $OUT/vorn_bench.txt)"
fi

# --- window figures ----------------------------------------------------------------------------
probe_viewer=""
build_probe() {
  section "the viewer with the latency probe ($PROBE_BUILD)"
  local log="$OUT/probe-build.log"
  if ! cmake -S "$ROOT" -B "$PROBE_BUILD" -DCMAKE_BUILD_TYPE=Release -DVORN_LATENCY_PROBE=ON \
         -DVORN_WINDOW_TESTS=OFF >"$log" 2>&1 ||
     ! cmake --build "$PROBE_BUILD" --target vornlens -j "$JOBS" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    problem "the probe build failed (whole log: $log)"
    return 1
  fi
  probe_viewer="$PROBE_BUILD/vornlens"
  echo "  built $probe_viewer"
}

# The probe's lines are written when the viewer ends; SIGTERM ends it through its exit screen.
measure_startup() {
  section "start-up to the first title picture, $STARTUP_RUNS runs"
  local run value values=()
  for run in $(seq 1 "$STARTUP_RUNS"); do
    xs_start_viewer "$GAME" "$WORK/startup" "$probe_viewer" || return 1
    sleep 0.3
    xs_stop_pid "$XS_VIEWER_PID"
    XS_VIEWER_PID=""
    value=$(sed -n 's/^latency-probe: first-picture-ms \([0-9.]*\).*/\1/p' "$WORK/startup.err")
    if [ -z "$value" ]; then
      cat "$WORK/startup.err" >&2
      problem "run $run of the start-up printed no first-picture-ms line"
      return 1
    fi
    values+=("$value")
  done
  echo "  runs (ms): ${values[*]}"
  record startup_ms "$(printf '%s\n' "${values[@]}" | median)"
}

measure_latency() {
  section "key to redrawn room, $LATENCY_PRESSES arrow presses ${LATENCY_KEY_DELAY_MS} ms apart"
  local half=$((LATENCY_PRESSES / 2)) keys=() line
  for _ in $(seq 1 "$half"); do keys+=(Right); done
  for _ in $(seq 1 $((LATENCY_PRESSES - half))); do keys+=(Left); done
  xs_start_viewer "$GAME" "$WORK/latency" "$probe_viewer" || return 1
  sleep 0.3
  xs_keys 100 a
  sleep 0.3
  xs_keys 100 1
  sleep 0.5
  xs_keys "$LATENCY_KEY_DELAY_MS" "${keys[@]}"
  sleep 0.3
  xs_keys 100 Escape
  xs_wait_viewer 10 || true
  line=$(grep '^latency-probe: presses' "$WORK/latency.err" || true)
  if [ -z "$line" ]; then
    cat "$WORK/latency.err" >&2
    problem "the latency run printed no presses line"
    return 1
  fi
  echo "  $line"
  local presses median p99 max
  read -r _ _ presses _ median _ p99 _ max <<<"$line"
  record latency_presses "$presses"
  record latency_median_us "$median"
  record latency_p99_us "$p99"
  record latency_max_us "$max"
}

# CPU seconds per wall second of the viewer and of the X server over IDLE_SECONDS.
idle_window() {
  local what=$1 viewer_before xvfb_before start viewer_after xvfb_after end
  sleep 1  # the screen's first drawing is not idling
  viewer_before=$(xs_cpu_ns "$XS_VIEWER_PID")
  xvfb_before=$(xs_cpu_ns "$XS_XVFB_PID")
  start=$(date +%s%N)
  sleep "$IDLE_SECONDS"
  viewer_after=$(xs_cpu_ns "$XS_VIEWER_PID")
  xvfb_after=$(xs_cpu_ns "$XS_XVFB_PID")
  end=$(date +%s%N)
  record "idle_${what}_pct" "$(awk -v c=$((viewer_after - viewer_before)) -v w=$((end - start)) 'BEGIN {printf "%.3f", 100 * c / w}')"
  record "xvfb_${what}_pct" "$(awk -v c=$((xvfb_after - xvfb_before)) -v w=$((end - start)) 'BEGIN {printf "%.3f", 100 * c / w}')"
}

measure_idle() {
  section "idle CPU, ${IDLE_SECONDS} s on each screen"
  xs_start_viewer "$GAME" "$WORK/idle" "$VIEWER" || return 1
  idle_window title || return 1
  xs_keys 100 a
  idle_window choice || return 1
  xs_keys 100 1
  idle_window room || return 1
  xs_keys 100 Escape
  xs_wait_viewer 10 || true
}

# `vornlens-tool view --watch` on a copy of the demo's sources, left alone on a room.
measure_view_idle() {
  section "idle CPU of vornlens-tool view --watch, ${IDLE_SECONDS} s"
  rm -rf "$WORK/view-src"
  cp -r "$ROOT/demo" "$WORK/view-src"
  xs_start_viewer "$WORK" "$WORK/view" "$TOOL" view --watch "$WORK/view-src" || return 1
  idle_window view_watch || return 1
  xs_keys 100 Escape
  xs_wait_viewer 10 || true
}

# Milliseconds from `how` (TERM, INT or close) to the end of the viewer, on a game whose letters
# are megabytes of strokes: in the middle of reading them (before the window) or of drawing them.
stop_ms() {
  local how=$1 when=$2 started ended
  if [ "$when" = window ]; then
    xs_start_viewer "$WORK/huge" "$WORK/stop" "$VIEWER" || return 1
  else
    (cd "$WORK/huge" && exec "$VIEWER" >"$WORK/stop.out" 2>"$WORK/stop.err") &
    XS_VIEWER_PID=$!
    sleep "$when"
  fi
  started=$(date +%s%N)
  case "$how" in
    close) wmctrl -i -c "$XS_WIN" ;;
    *) kill -s "$how" "$XS_VIEWER_PID" ;;
  esac
  while kill -0 "$XS_VIEWER_PID" 2>/dev/null && ! ps -o stat= -p "$XS_VIEWER_PID" | grep -q Z; do
    sleep 0.002
  done
  ended=$(date +%s%N)
  wait "$XS_VIEWER_PID" 2>/dev/null || true
  XS_VIEWER_PID=""
  awk -v n=$((ended - started)) 'BEGIN {printf "%.1f\n", n / 1e6}'
}

measure_stop() {
  section "the end after SIGTERM, SIGINT or a close, in the middle of reading or drawing huge letters"
  mkdir -p "$WORK/huge"
  cp "$GAME"/* "$WORK/huge"/
  python3 "$ROOT/tests/e2e/huge_letters.py" "$WORK/huge"
  local worst=0 value how when
  for how in TERM INT close; do
    for when in 0.5 window; do
      [ "$how:$when" != close:0.5 ] || continue
      value=$(stop_ms "$how" "$when") || return 1
      echo "  $how while $( [ "$when" = window ] && echo drawing || echo reading): $value ms"
      worst=$(awk -v a="$worst" -v b="$value" 'BEGIN {print (b > a) ? b : a}')
    done
  done
  record stop_worst_ms "$worst"
}

peak_kb() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }

measure_viewer_memory() {
  section "viewer peak memory over a walk through the 25 rooms"
  local keys=() value
  for _ in $(seq 1 25); do keys+=(Right); done
  xs_start_viewer "$GAME" "$WORK/walk" /usr/bin/time -v -o "$WORK/walk.time" "$VIEWER" || return 1
  sleep 0.3
  xs_keys 100 a
  sleep 0.3
  xs_keys 100 1
  sleep 0.3
  xs_keys 150 "${keys[@]}"
  sleep 0.3
  xs_keys 100 Escape
  xs_wait_viewer 10 || true
  value=$(peak_kb "$WORK/walk.time")
  if [ -z "$value" ]; then
    cat "$WORK/walk.err" >&2
    problem "no peak resident set from /usr/bin/time for the viewer"
    return 1
  fi
  record viewer_rss_kb "$value"
}

if [ "${BENCH_SKIP_WINDOW:-0}" = 1 ]; then
  section "window figures skipped (BENCH_SKIP_WINDOW=1)"
else
  if build_probe; then
    :
  fi
  section "a private X display"
  if xs_start_display "$WORK"; then
    echo "  Xvfb on $DISPLAY"
    if [ -n "$probe_viewer" ]; then
      measure_startup || problem "the start-up was not measured"
      measure_latency || problem "the key latency was not measured"
    fi
    measure_idle || problem "the idle CPU was not measured"
    measure_view_idle || problem "the idle CPU of view --watch was not measured"
    measure_stop || problem "the end after a stop was not measured"
    measure_viewer_memory || problem "the viewer's peak memory was not measured"
  else
    problem "no X display: no window figures"
  fi
  xs_cleanup
fi

# --- export ------------------------------------------------------------------------------------
measure_export() {
  section "vornlens-tool export --room all"
  local value count
  if ! /usr/bin/time -v -o "$WORK/export.time" "$TOOL" export --game "$GAME" --room all --out "$WORK/export" \
       >/dev/null 2>"$WORK/export.err"; then
    cat "$WORK/export.err" >&2
    problem "export --room all failed"
    return 1
  fi
  count=$(find "$WORK/export" -name '*.png' | wc -l)
  echo "  $count PNG files"
  value=$(peak_kb "$WORK/export.time")
  [ -z "$value" ] || record export_rss_kb "$value"
  value=$(python3 "$ROOT/bench/wall.py" "$WALL_RUNS" "$TOOL" export --game "$GAME" --room all --out "$WORK/export") ||
    { problem "timing export failed"; return 1; }
  record export_wall_ms "$value"

  "$TOOL" export --game "$GAME" --room all --format pgm --out "$WORK/pgm" >/dev/null ||
    { problem "export --format pgm failed"; return 1; }
  rm -f "$WORK/pgm/atlas.pgm"
  count=$(find "$WORK/pgm" -name 'room-*.pgm' | wc -l)
  [ "$count" -eq 25 ] || { problem "export wrote $count room PGMs, not 25"; return 1; }
  mkdir -p "$WORK/mogrify"
  value=$(python3 "$ROOT/bench/wall.py" "$WALL_RUNS" mogrify -path "$WORK/mogrify" -format png "$WORK"/pgm/room-*.pgm) ||
    { problem "timing mogrify failed"; return 1; }
  record mogrify_wall_ms "$value"
}
measure_export || true

# --- share links -------------------------------------------------------------------------------
measure_share_links() {
  section "share links on the demo (characters of the whole link)"
  local name value
  if ! python3 "$ROOT/bench/share_links.py" "$TOOL" "$GAME" "$WORK/share" >"$WORK/share.txt" 2>"$WORK/share.err"; then
    cat "$WORK/share.err" >&2
    problem "the share links were not measured"
    return 1
  fi
  while read -r name value; do record "$name" "$value"; done <"$WORK/share.txt"
}
measure_share_links || true

# --- the web page ------------------------------------------------------------------------------
measure_web() {
  section "the web page in ${BENCH_WEB_ENGINES:-chromium firefox webkit}"
  local log="$OUT/web-prepare.log"
  if ! JOBS="$JOBS" bash "$ROOT/tests/web/prepare.sh" "$BUILD" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    problem "the web page was not built (whole log: $log)"
    return 1
  fi
  # The program without the editor, to weigh what the editor adds.
  if ! NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --build "$BUILD/web" --target vornlens-web-plain >>"$log" 2>&1; then
    problem "the page without the editor was not built (whole log: $log)"
  fi
  if ! NODE_PATH="$BUILD/web-node/node_modules" VORN_WEB_SITE="$BUILD/web/site" VORN_TOOL="$TOOL" \
       VORN_DEMO_GAME="$GAME" node "$ROOT/bench/web.mjs" >"$WORK/web.txt" 2>"$WORK/web.err"; then
    cat "$WORK/web.err" >&2
    problem "the web page's figures were not measured"
    return 1
  fi
  sed 's/^/  /' "$WORK/web.err"
  local name value
  while read -r name value; do record "$name" "$value"; done <"$WORK/web.txt"
}
measure_web || true

# --- the table ---------------------------------------------------------------------------------
section "summary (median where repeated; machine: $(nproc) processors)"
status=0
python3 "$ROOT/bench/report.py" "$OUT/vorn_bench.json" "$FIGURES" | tee "$OUT/summary.txt" || status=1
if [ ${#problems[@]} -gt 0 ]; then
  printf '\nnot measured:\n' >&2
  printf '  %s\n' "${problems[@]}" >&2
  status=1
fi
exit "$status"
