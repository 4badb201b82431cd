#!/usr/bin/env python3
"""Lengths of share links on the demo, in characters of the whole link as `vornlens-tool link` prints
it with the build's page address: one room rewritten, every room rewritten, and the whole demo as a
new room set (against the demo with every room cleared). A room is rewritten as an author would
redraw it, from another room's layout mirrored; the `_noise` figures rewrite it with codes 0 ... 15
from a fixed pseudo-random sequence instead, the worst a room of the demo's tiles gives.

usage: share_links.py TOOL DEMO_GAME WORK_DIR     (prints "name value" lines)
"""
import os
import shutil
import struct
import subprocess
import sys

NAMES = ["VORN.ROO", "VORN.EGA", "VORN.CGA", "VORN.TIT", "vorn.dat"]


def cell_at(room, cell):
    return 7 + 386 * room + 2 + 2 * cell


def read_room(rooms, room):
    return [struct.unpack_from("<h", rooms, cell_at(room, c))[0] for c in range(192)]


def write_room(rooms, room, codes):
    for c, code in enumerate(codes):
        struct.pack_into("<h", rooms, cell_at(room, c), code)


def mirrored(codes):
    return [codes[16 * r + 15 - c] for r in range(12) for c in range(16)]


def noise(seed):
    codes = []
    for _ in range(192):
        seed = (seed * 1103515245 + 12345) % 2147483648
        codes.append(seed >> 27)
    return codes


def game_with(work, name, demo, rooms):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(demo, folder)
    with open(os.path.join(folder, "VORN.ROO"), "wb") as out:
        out.write(rooms)
    return folder


def link_length(tool, base, edited):
    run = subprocess.run([tool, "link", base, edited], capture_output=True, text=True, check=True)
    return len(run.stdout.strip())


def main():
    tool, demo, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    original = open(os.path.join(demo, "VORN.ROO"), "rb").read()

    def rewritten(rooms_to_change, layout):
        rooms = bytearray(original)
        for room in rooms_to_change:
            write_room(rooms, room, layout(room))
        return rooms

    def redraw(room):
        return mirrored(read_room(original, room % 25 + 1))

    cases = {
        "share_one_room_chars": rewritten([1], redraw),
        "share_one_room_noise_chars": rewritten([1], lambda room: noise(room)),
        "share_all_rooms_chars": rewritten(range(1, 26), redraw),
        "share_all_rooms_noise_chars": rewritten(range(1, 26), lambda room: noise(room)),
    }
    for name, rooms in cases.items():
        print(name, link_length(tool, demo, game_with(work, name, demo, rooms)))
    blank = rewritten(range(1, 26), lambda room: [0] * 192)
    print("share_new_set_chars", link_length(tool, game_with(work, "blank", demo, blank), demo))


if __name__ == "__main__":
    main()
