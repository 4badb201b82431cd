#!/usr/bin/env python3
"""The closing table of `make bench`: every figure with its goal and whether the goal is met.

usage: report.py BENCH_JSON FIGURES_FILE

BENCH_JSON is Google Benchmark's output with median aggregates; FIGURES_FILE holds one
"name value" line per figure measured outside it (bench/run-all.sh writes it). A figure that is
absent was not measured: its line says so, and the exit status is 1.
"""
import json
import sys


# The web page's goals per engine: first picture (online and offline) and the median keydown to
# canvas, in ms. Firefox and WebKit give pages times in whole milliseconds only.
WEB_GOALS = (("chromium", 150, 2), ("firefox", 250, 8), ("webkit", 250, 8))


def benchmark_medians(path):
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        return {}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    medians = {}
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") == "median" and not b.get("error_occurred"):
            medians[b["run_name"]] = b["real_time"] * scale[b["time_unit"]]
    return medians


def figures(path):
    values = {}
    try:
        lines = open(path).read().splitlines()
    except OSError:
        return values
    for line in lines:
        parts = line.split()
        if len(parts) == 2:
            try:
                values[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return values


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bench = benchmark_medians(sys.argv[1])
    f = figures(sys.argv[2])
    floor = bench.get("BM_PageFloor")
    for mode in ("Ega", "Cga"):
        picture = bench.get(f"BM_RoomPicture/{mode}")
        if picture is not None:
            f[f"room_{mode}_us"] = picture
            if floor:
                f[f"room_{mode}_ratio"] = picture / floor
    if floor is not None:
        f["floor_us"] = floor
    if "export_wall_ms" in f and "mogrify_wall_ms" in f and f["mogrify_wall_ms"] > 0:
        f["export_vs_mogrify"] = f["export_wall_ms"] / f["mogrify_wall_ms"]
    for key in ("viewer_rss_kb", "export_rss_kb"):
        if key in f:
            f[key.replace("_kb", "_mb")] = f[key] / 1024

    # (figure, key, format, goal text, test of the goal or None for a figure without one)
    rows = [
        ("room picture, 16 colours", "room_Ega_us", "{:.2f} µs", "< 25 µs", lambda v: v < 25),
        ("room picture, 4 colours", "room_Cga_us", "{:.2f} µs", "< 25 µs", lambda v: v < 25),
        ("page floor (memset + memcpy)", "floor_us", "{:.2f} µs", "", None),
        ("room picture / floor, 16 colours", "room_Ega_ratio", "{:.1f} x", "<= 4 x", lambda v: v <= 4),
        ("room picture / floor, 4 colours", "room_Cga_ratio", "{:.1f} x", "<= 4 x", lambda v: v <= 4),
        ("first picture after start (median of 10)", "startup_ms", "{:.1f} ms", "< 150 ms", lambda v: v < 150),
        ("key to redrawn room, median", "latency_median_us", "{:.0f} µs", "< 1000 µs", lambda v: v < 1000),
        ("key to redrawn room, 99th percentile", "latency_p99_us", "{:.0f} µs", "< 1000 µs", lambda v: v < 1000),
        ("key to redrawn room, presses counted", "latency_presses", "{:.0f}", "200", lambda v: v >= 200),
        ("idle CPU, title screen", "idle_title_pct", "{:.2f} % of a core", "< 2 %", lambda v: v < 2),
        ("idle CPU, mode-choice screen", "idle_choice_pct", "{:.2f} % of a core", "< 2 %", lambda v: v < 2),
        ("idle CPU, room", "idle_room_pct", "{:.2f} % of a core", "< 2 %", lambda v: v < 2),
        ("idle CPU, view --watch on a room", "idle_view_watch_pct", "{:.2f} % of a core", "< 1 %", lambda v: v < 1),
        ("end after SIGTERM/SIGINT/close, huge letters, worst", "stop_worst_ms", "{:.0f} ms", "< 200 ms",
         lambda v: v < 200),
        ("X server CPU meanwhile, title screen", "xvfb_title_pct", "{:.2f} % of a core", "", None),
        ("X server CPU meanwhile, mode-choice screen", "xvfb_choice_pct", "{:.2f} % of a core", "", None),
        ("X server CPU meanwhile, room", "xvfb_room_pct", "{:.2f} % of a core", "", None),
        ("X server CPU meanwhile, view --watch", "xvfb_view_watch_pct", "{:.2f} % of a core", "", None),
        ("viewer peak memory, walk of 25 rooms", "viewer_rss_mb", "{:.1f} MB", "< 40 MB", lambda v: v < 40),
        ("export --room all peak memory", "export_rss_mb", "{:.1f} MB", "", None),
        ("export --room all wall time (26 PNGs)", "export_wall_ms", "{:.1f} ms", "", None),
        ("mogrify of the 25 PGMs to PNG", "mogrify_wall_ms", "{:.1f} ms", "", None),
        ("export / mogrify", "export_vs_mogrify", "{:.2f} x", "", None),
        ("share link, one room rewritten", "share_one_room_chars", "{:.0f} characters", "< 400", lambda v: v < 400),
        ("share link, one room of noise", "share_one_room_noise_chars", "{:.0f} characters", "< 400",
         lambda v: v < 400),
        ("share link, every room rewritten", "share_all_rooms_chars", "{:.0f} characters", "< 8000",
         lambda v: v < 8000),
        ("share link, every room of noise", "share_all_rooms_noise_chars", "{:.0f} characters", "< 8000",
         lambda v: v < 8000),
        ("share link, the demo as a new room set", "share_new_set_chars", "{:.0f} characters", "", None),
        ("web page: site gzipped, with the service worker", "web_site_gz_kb", "{:.1f} KB", "< 150 KB",
         lambda v: v < 150),
        ("web page: kept in the browser's cache", "web_cache_kb", "{:.1f} KB", "", None),
    ] + [row for engine, first, key in WEB_GOALS for row in (
        (f"web page, {engine}: first picture (median of 10)", f"web_{engine}_first_picture_ms", "{:.1f} ms",
         f"< {first} ms", lambda v, first=first: v < first),
        (f"web page, {engine}: first picture offline (median of 10)", f"web_{engine}_offline_first_picture_ms",
         "{:.1f} ms", f"< {first} ms", lambda v, first=first: v < first),
        (f"web page, {engine}: keydown to canvas, median", f"web_{engine}_key_median_ms", "{:.2f} ms", f"< {key} ms",
         lambda v, key=key: v < key),
        (f"web page, {engine}: keydown to canvas, 99th pct", f"web_{engine}_key_p99_ms", "{:.2f} ms", "< 16 ms",
         lambda v: v < 16),
        (f"web page, {engine}: presses counted", f"web_{engine}_key_presses", "{:.0f}", "200", lambda v: v >= 200),
    )] + [
        ("editor: pointer-down to canvas, median", "web_edit_median_ms", "{:.2f} ms", "< 4 ms", lambda v: v < 4),
        ("editor: pointer-down to canvas, 99th pct", "web_edit_p99_ms", "{:.2f} ms", "< 16 ms", lambda v: v < 16),
        ("editor: presses counted", "web_edit_presses", "{:.0f}", "200", lambda v: v >= 200),
        ("editor: zip of the five files (median of 20)", "web_edit_zip_ms", "{:.2f} ms", "< 50 ms", lambda v: v < 50),
        ("editor: added to the site, gzipped", "web_editor_gz_kb", "{:.1f} KB", "< 40 KB", lambda v: v < 40),
    ]
    table = []
    unmeasured = 0
    for name, key, fmt, goal, test in rows:
        if key not in f:
            table.append((name, "not measured", goal, "ERROR"))
            unmeasured += 1
            continue
        value = f[key]
        verdict = "" if test is None else ("met" if test(value) else "MISSED")
        table.append((name, fmt.format(value), goal, verdict))
    widths = [max(len(r[i]) for r in table + [("figure", "value", "goal", "")]) for i in range(3)]
    print(f"{'figure':<{widths[0]}}  {'value':>{widths[1]}}  {'goal':<{widths[2]}}  result")
    print("-" * (sum(widths) + 12))
    for name, value, goal, verdict in table:
        print(f"{name:<{widths[0]}}  {value:>{widths[1]}}  {goal:<{widths[2]}}  {verdict}")
    return 1 if unmeasured else 0


if __name__ == "__main__":
    sys.exit(main())
