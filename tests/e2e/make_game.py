#!/usr/bin/env python3
"""Writes a small complete game directory for the window tests: 26 letter glyphs, a title picture
with detail down to single pixels, tile sheets of both modes whose records are striped (so that a
picture shifted or scaled by a pixel shows), and 25 rooms that all differ.

usage: make_game.py DIR
"""
import os
import struct
import sys

RECORD = 138  # bytes of one tile-sheet record
RECORDS = 68  # 68 records fill the 9386-byte sheet after its 7-byte header


def memory_image(segment, offset, image):
    return struct.pack("<BHHH", 0xFD, segment, offset, len(image)) + bytes(image)


def tile_sheet(ega):
    sheet = bytearray(RECORD * RECORDS)
    for m in range(RECORDS):
        at = RECORD * m
        struct.pack_into("<HH", sheet, at, 16 if ega else 32, 16)
        for row in range(16):
            for i in range(16):
                if ega:
                    colour = (m + i // 2 + row) % 15 + 1
                    for plane in range(4):
                        if colour >> plane & 1:
                            sheet[at + 4 + 8 * row + 2 * plane + i // 8] |= 0x80 >> (i % 8)
                else:
                    colour = (m + i + row // 2) % 3 + 1
                    sheet[at + 4 + 4 * row + i // 4] |= colour << (6 - 2 * (i % 4))
    return sheet


def title_picture():
    memory = bytearray(16384)
    for y in range(200):
        for x in range(320):
            colour = (x // 3 + y // 2 + (x * y) // 97) % 4
            at = 8192 * (y % 2) + 80 * (y // 2) + x // 4
            memory[at] |= colour << (6 - 2 * (x % 4))
    return memory


def rooms():
    words = bytearray(386 * 26)
    for room in range(1, 26):
        for cell in range(192):
            struct.pack_into("<H", words, 386 * room + 2 + 2 * cell, (cell * 3 + room * 5) % 14)
    return words


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    files = {
        "vorn.dat": b"".join(b"r4d4l4u4f4bu4br2\r\n" for _ in range(26)),
        "VORN.ROO": memory_image(0x1000, 0, rooms()),
        "VORN.TIT": memory_image(0xB800, 0, title_picture()),
        "VORN.EGA": memory_image(0x2000, 0, tile_sheet(True)),
        "VORN.CGA": memory_image(0x2000, 0, tile_sheet(False)),
    }
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
