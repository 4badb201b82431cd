#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UBSan in every library) and runs
# each for the given number of seconds, all at once. New inputs go to fuzz/work/<harness>; the
# corpus kept in the repository is read, never written. A crash leaves its input in fuzz/work and
# fails the run: keep it under fuzz/regressions/<harness>/ once fixed.
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-fuzz
work=$top/fuzz/work
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON \
  -DVORN_WERROR=OFF -DVORN_WINDOW_TESTS=OFF >/dev/null
# FUZZ_HARNESSES narrows the run to some harnesses; FUZZ_JOBS bounds the build's parallel jobs.
read -r -a harnesses <<<"${FUZZ_HARNESSES:-FuzzStrokes FuzzImageBlocks FuzzGlyphFile FuzzGameDirectory FuzzToolCommandLine FuzzPackSources FuzzUnpackGame FuzzTiledMap FuzzShareLink}"
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${harnesses[@]}"

declare -A maxlen=([FuzzStrokes]=512 [FuzzImageBlocks]=4096 [FuzzGlyphFile]=2048 [FuzzGameDirectory]=40000
                   [FuzzToolCommandLine]=512 [FuzzPackSources]=8192 [FuzzUnpackGame]=40000
                   [FuzzTiledMap]=8192 [FuzzShareLink]=40000)
# The tool harnesses print what the tool prints; the fuzzer's own lines stay.
declare -A extra=([FuzzToolCommandLine]="-close_fd_mask=3 -dict=$top/fuzz/FuzzToolCommandLine.dict"
                  [FuzzPackSources]="-close_fd_mask=3" [FuzzUnpackGame]="-close_fd_mask=3"
                  [FuzzTiledMap]="-dict=$top/fuzz/FuzzTiledMap.dict")
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$work/$h" "$work/$h-crashes" "$top/fuzz/corpus/$h"
  (cd "$work/$h-crashes" && "$build/fuzz/$h" -max_total_time="$seconds" -max_len="${maxlen[$h]}" -timeout=20 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$h-crashes/" ${extra[$h]:-} \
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
