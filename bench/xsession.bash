# A private X display for the window figures: Xvfb on a display number it picks itself, openbox,
# and the viewer started and stopped by process id. Sourced by bench/run-all.sh, which calls
# xs_cleanup from its exit trap so nothing outlives the run, whatever way it ends.

XS_XVFB_PID=""
XS_WM_PID=""
XS_VIEWER_PID=""
XS_WIN=""

xs_stop_pid() {
  local pid=$1 waited=0 child
  [ -n "$pid" ] || return 0
  # A wrapper such as /usr/bin/time outlives a signal to it by nothing but leaves its child running.
  for child in $(pgrep -P "$pid" 2>/dev/null); do xs_stop_pid "$child"; done
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 40 ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

xs_cleanup() {
  xs_stop_pid "$XS_VIEWER_PID"
  XS_VIEWER_PID=""
  xs_stop_pid "$XS_WM_PID"
  XS_WM_PID=""
  xs_stop_pid "$XS_XVFB_PID"
  XS_XVFB_PID=""
}

# $1: a scratch directory for the server's logs.
xs_start_display() {
  local dir=$1 fifo="$1/displayfd" number tries=0
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  XS_XVFB_PID=$!
  if ! read -r -t 20 number <"$fifo"; then
    echo "bench: Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  XS_WM_PID=$!
  until wmctrl -m >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ]; then
      echo "bench: openbox did not start on $DISPLAY" >&2
      return 1
    fi
    sleep 0.05
  done
}

# Starts "$@" in directory $1 with standard output and error in $2.out and $2.err, waits for the
# window named Vornlens and gives it the focus; sets XS_VIEWER_PID and XS_WIN. The process id is
# that of "$@" itself (a wrapper such as /usr/bin/time, or the viewer).
xs_start_viewer() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && exec "$@" >"$log.out" 2>"$log.err") &
  XS_VIEWER_PID=$!
  XS_WIN=$(timeout 20 xdotool search --sync --onlyvisible --class '^vornlens' 2>/dev/null | head -n 1) || true
  if [ -z "$XS_WIN" ]; then
    echo "bench: no window named Vornlens appeared; viewer stderr:" >&2
    cat "$log.err" >&2 || true
    return 1
  fi
  xdotool windowactivate --sync "$XS_WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$XS_WIN"
}

# Key events through XTEST to the focused window, $1 ms from one key to the next.
xs_keys() {
  local delay=$1
  shift
  xdotool key --delay "$delay" "$@"
}

# Waits at most $1 seconds for the viewer to end by itself, then stops it; status 1 if it had to.
xs_wait_viewer() {
  local limit=$1 waited=0
  while kill -0 "$XS_VIEWER_PID" 2>/dev/null; do
    waited=$((waited + 1))
    if [ "$waited" -gt $((limit * 20)) ]; then
      echo "bench: the viewer did not end within ${limit}s; stopping it" >&2
      xs_stop_pid "$XS_VIEWER_PID"
      XS_VIEWER_PID=""
      return 1
    fi
    sleep 0.05
  done
  wait "$XS_VIEWER_PID" 2>/dev/null || true
  XS_VIEWER_PID=""
}

# CPU time of process $1 so far, in nanoseconds, over all its threads (the scheduler's own count,
# finer than the 1/100 s ticks of /proc/PID/stat).
xs_cpu_ns() {
  local pid=$1
  if [ -r "/proc/$pid/schedstat" ]; then
    cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d\n", s}'
  else
    awk -v hz="$(getconf CLK_TCK)" '{printf "%d\n", ($14 + $15) * 1e9 / hz}' "/proc/$pid/stat"
  fi
}
