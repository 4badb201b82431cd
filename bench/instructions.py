#!/usr/bin/env python3
"""Instructions per call of the room picture and its parts, counted by callgrind.

usage: instructions.py BUILD_DIR

Runs the room-picture benchmarks of BUILD_DIR/bench/vorn_bench under valgrind's callgrind and
prints, for each mode, the instructions per call (inclusive) of the picture and of its parts.
Unlike times, these counts repeat from run to run and do not depend on what else the machine
is doing, so they show a change of a few per cent that timing on a shared machine would hide.
The averages include the calls Google Benchmark makes while it sizes its runs; every case steps
through the 25 rooms, so the first pictures of a room weigh little.
"""
import collections
import os
import subprocess
import sys
import tempfile

# The operations whose cost per call is shown, by the start of their demangled names.
OPERATIONS = ("vorn::DrawRoomPicture(", "vorn::ClearScreen(", "vorn::DrawRoom(", "vorn::DrawRoomPanel(",
              "vorn::CopyPage(")


def calls_and_costs(path):
    """Sums, per called function, the calls and inclusive instructions over all call sites."""
    calls = collections.Counter()
    cost = collections.Counter()
    target = None
    pending = None
    with open(path) as f:
        for line in f:
            if line.startswith("cfn="):
                target = line[4:].strip()
            elif line.startswith("calls="):
                pending = int(line[6:].split()[0])
            elif pending is not None:
                # The line after "calls=" is the call's position and its inclusive cost.
                fields = line.split()
                calls[target] += pending
                cost[target] += int(fields[1]) if len(fields) > 1 else 0
                pending = None
    return calls, cost


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bench = os.path.join(os.path.abspath(sys.argv[1]), "bench", "vorn_bench")
    for mode in ("Ega", "Cga"):
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                            f"--callgrind-out-file={out}", bench, f"--benchmark_filter=BM_RoomPicture/{mode}$",
                            "--benchmark_min_time=2"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
            calls, cost = calls_and_costs(out)
        for name in OPERATIONS:
            found = [n for n in calls if n.startswith(name)]
            if not found:
                print(f"{mode:<4} {name[6:-1]:<28} not called")
                continue
            n = sum(calls[f] for f in found)
            ir = sum(cost[f] for f in found)
            print(f"{mode:<4} {name[6:-1]:<28} {ir / n:12.0f} instructions a call ({n} calls)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
