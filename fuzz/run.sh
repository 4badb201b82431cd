#!/usr/bin/env bash
# Builds the libFuzzer harnesses in BUILD_DIR (configured by make with clang, VORN_FUZZ=ON:
# AddressSanitizer and UBSan in every library) and runs each for SECONDS, all at once. New inputs go to fuzz/work/<harness>; the
# corpus kept in the repository is read, never written. A crash leaves its input in fuzz/work and
# fails the run: keep it under fuzz/regressions/<harness>/ once fixed.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$top/fuzz/work
table=$build/fuzz/harnesses.txt
[ -f "$table" ] || { echo "fuzz: $build is not configured with VORN_FUZZ=ON (make fuzz configures it)" >&2; exit 1; }
declare -A maxlen=() extra=()
all=()
while read -r name length options; do
  all+=("$name")
  maxlen[$name]=$length
  extra[$name]=$options
done <"$table"
# FUZZ_HARNESSES narrows the run to some harnesses; FUZZ_JOBS bounds the build's parallel jobs.
read -r -a harnesses <<<"${FUZZ_HARNESSES:-${all[*]}}"
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${harnesses[@]}"

pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$work/$h" "$work/$h-crashes" "$top/fuzz/corpus/$h"
  read -r -a extra_args <<<"${extra[$h]:-}"
  (cd "$work/$h-crashes" && "$build/fuzz/$h" -max_total_time="$seconds" -max_len="${maxlen[$h]}" -timeout=20 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$h-crashes/" "${extra_args[@]}" \
     "$work/$h" "$top/fuzz/corpus/$h" >"$work/$h.log" 2>&1) &
  pids+=($!)
done
status=0
passed=0
failed=0
for i in "${!pids[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "$h: $(grep -E '^stat::number_of_executed_units' "$work/$h.log" | awk '{print $2}') runs," \
         "$(grep -oE 'cov: [0-9]+' "$work/$h.log" | tail -1)"
  else
    failed=$((failed + 1))
    echo "$h: FAILED; see $work/$h.log"; tail -40 "$work/$h.log"; status=1
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
