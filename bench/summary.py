#!/usr/bin/env python3
"""Prints one line per benchmark: the median of the repetitions, from Google Benchmark's JSON."""
import json
import sys

data = json.load(open(sys.argv[1]))
rows = []
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    rows.append((name, b["real_time"], b["time_unit"]))
width = max((len(r[0]) for r in rows), default=10)
for name, value, unit in rows:
    print(f"{name:<{width}}  {value:12.3f} {unit}")
medians = {r[0]: r[1] for r in rows}
floor = medians.get("BM_PageFloor")
if floor:
    for name, value in medians.items():
        if name.startswith("BM_RoomPicture"):
            print(f"{name + ' / floor':<{width}}  {value / floor:12.2f} x")
