#!/usr/bin/env python3
"""Runs a command several times and prints the median wall time in milliseconds.

usage: wall.py RUNS COMMAND [ARG...]

The first run is a warm-up (files into the page cache) and is not counted. A failing run stops
everything with the command's status and its output on standard error.
"""
import statistics
import subprocess
import sys
import time


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    times = []
    for k in range(runs + 1):
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace"))
            print(f"wall.py: {' '.join(command)} ended with status {done.returncode}", file=sys.stderr)
            return done.returncode or 1
        if k > 0:
            times.append(elapsed * 1000)
    print(f"{statistics.median(times):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
