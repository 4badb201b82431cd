#!/usr/bin/env python3
"""Instructions per call of the room picture and its parts, counted by callgrind.

usage: instructions.py BUILD_DIR

Runs the room-picture benchmarks of BUILD_DIR/bench/vorn_bench under valgrind's callgrind and
prints, for each mode, the instructions per picture (inclusive) of the picture and of its parts.
Unlike times, these counts repeat from run to run and do not depend on what else the machine
is doing, so they show a change of a few per cent that timing on a shared machine would hide.

Google Benchmark sets up the viewer once per run and walks it through the 25 rooms before it
counts (the first picture of a room costs more: its room number is stamped then). Callgrind sees
those pictures too, so each case runs twice, for different lengths: the count of a function is
then sessions x (its cost per set-up and first walk) + pictures x (its cost per picture), and the
two runs give both; the second is what is printed.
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


FIRST_WALK = 25  # pictures drawn before a run counts (bench/RoomBench.cpp)


def count(bench, mode, seconds):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                        f"--callgrind-out-file={out}", bench, f"--benchmark_filter=BM_RoomPicture/{mode}$",
                        f"--benchmark_min_time={seconds}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
        return calls_and_costs(out)


def summed(counter, name):
    return sum(v for n, v in counter.items() if n.startswith(name))


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bench = os.path.join(os.path.abspath(sys.argv[1]), "bench", "vorn_bench")
    for mode in ("Ega", "Cga"):
        runs = [count(bench, mode, seconds) for seconds in (1, 3)]
        # (sessions, pictures counted) of each run
        shape = []
        for calls, _ in runs:
            sessions = summed(calls, "vorn::PrepareRoomView(")
            shape.append((sessions, summed(calls, "vorn::DrawRoomPicture(") - FIRST_WALK * sessions))
        (s1, m1), (s2, m2) = shape
        determinant = s1 * m2 - s2 * m1
        for name in OPERATIONS:
            label = name[6:-1]
            costs = [summed(cost, name) for _, cost in runs]
            if costs[1] == 0:
                print(f"{mode:<4} {label:<28} not called")
                continue
            if determinant == 0:
                print(f"{mode:<4} {label:<28} the two runs had the same shape; run again")
                continue
            per_picture = (s1 * costs[1] - s2 * costs[0]) / determinant
            print(f"{mode:<4} {label:<28} {per_picture:12.0f} instructions a picture ({m2} pictures counted)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
