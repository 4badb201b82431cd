#!/usr/bin/env python3
"""Writes the small seed corpora of the harnesses: the program's own stroke strings, a few image
blocks, glyph files with the item quirks, and whole game directories (a demo game when one is
given as the first argument, a generated one otherwise)."""
import os
import struct
import sys

top = os.path.dirname(os.path.abspath(__file__))


def put(harness, name, data):
    d = os.path.join(top, "corpus", harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def memory_image(segment, data):
    return struct.pack("<BHHH", 0xFD, segment, 0, len(data)) + data


strokes = [
    b"bm39,120c1br17r11f2d2fd3fdfr2euerd4gl2hl3hl3gl3br3u2huh2uhu2h2l4g6d3f2df2d3gldrfr3ehe5hu3hu2huhuh",
    b"bm39,120bf11br5p1,1br15p1,1br5p1,1bm39,120bm+10,+25p1,1br35p1,1",
    b"bm 149,34c3s15nr4d4r4u4g3br5bu3bm 213,34",
    b"c 13bm 8, 9br4g4br6bu4",
    b"s255u;d12345",
    b"nbm+39,-3rf4dbm-17,+12g2hl2gh2",
]
for i, s in enumerate(strokes):
    for mode in (0, 1):
        put("FuzzStrokes", f"seed-{i}-{mode}", bytes([mode]) + struct.pack("<hhBB", 160, 100, 3, 0) + s)


def ega_block(w, h, colour):
    b = (w + 7) // 8
    rows = b""
    for _ in range(h):
        for p in range(4):
            rows += bytes([0xFF if colour >> p & 1 else 0]) * b
    return struct.pack("<HH", w, h) + rows


def cga_block(w, h, colour):
    b = (2 * w + 7) // 8
    return struct.pack("<HH", 2 * w, h) + bytes([colour * 0x55]) * (b * h)


for action in range(5):
    put("FuzzImageBlocks", f"ega-{action}",
        bytes([1]) + struct.pack("<hhB hhhh H", 100, 50, action, 0, 0, 15, 15, 200) + ega_block(16, 16, 9))
    put("FuzzImageBlocks", f"cga-{action}",
        bytes([0]) + struct.pack("<hhB hhhh H", 291, 184, action, 15, 15, 0, 0, 68) + cga_block(16, 16, 2))
put("FuzzImageBlocks", "ega-odd-width", bytes([1]) + struct.pack("<hhB hhhh H", 0, 0, 4, 0, 0, 2, 5, 40) + ega_block(3, 6, 5))

glyphs = b"".join(b"r4d4l4u4br6\r\n" for _ in range(26))
put("FuzzGlyphFile", "plain", glyphs)
put("FuzzGlyphFile", "quirks",
    b'  "bm+1,+2r4"  ,r4d4 \r\nd4\nl4\r\r\n\x00u4\r\n' + b"e2\r\n" * 24 + b"\x1a rest ignored")


def generated_game():
    rooms = bytearray(386 * 26)
    for room in range(1, 26):
        for cell in range(192):
            struct.pack_into("<h", rooms, 386 * room + 2 + 2 * cell, (cell + room) % 14)
    sheet = bytearray()
    for m in range(17):
        record = ega_block(16, 16, m % 15 + 1)
        sheet += record + bytes(138 - len(record))
    title = bytes((i // 80) % 4 * 0x55 for i in range(16384))
    return memory_image(0x1000, bytes(rooms)), memory_image(0x2000, bytes(sheet)), memory_image(0xB800, title), glyphs


def game_seed(roo, sheet, tit, dat):
    return struct.pack("<HHH", len(roo), len(sheet), len(tit)) + roo + sheet + tit + dat


put("FuzzGameDirectory", "generated", game_seed(*generated_game()))
put("FuzzUnpackGame", "generated", game_seed(*generated_game()))
if len(sys.argv) > 1:
    d = sys.argv[1]
    read = lambda n: open(os.path.join(d, n), "rb").read()
    for sheet_name in ("VORN.EGA", "VORN.CGA"):
        for harness in ("FuzzGameDirectory", "FuzzUnpackGame"):
            put(harness, "demo-" + sheet_name[-3:].lower(),
                game_seed(read("VORN.ROO"), read(sheet_name), read("VORN.TIT"), read("vorn.dat")))

# Command lines, arguments split at NUL bytes; "game" and "src" are the harness's demo game and its
# sources, and every other name is a new file or folder of the scratch folder.
command_lines = [
    ["replay", "--game", "game", "--keys", "a,1,right,1,wait:0.5", "--out", "shot.png"],
    ["replay", "--game", "game", "--keys", "a*3,2", "--format", "pgm", "--out", "-"],
    ["export", "--game", "game", "--room", "all", "--scale", "2", "--out", "rooms"],
    ["export", "--game", "game", "--mode", "cga", "--room", "18", "--show-hidden-walls",
     "--hide-walk-through-walls", "--format", "pgm", "--out", "r.pgm"],
    ["draw", "--mode", "ega", "--game", "game", "--out", "d.png", "c12s8bm10,10r20p12,12", "text:10,20,3,abc 5:/"],
    ["pack", "src", "out"],
    ["unpack", "game", "sources"],
    ["unpack", "game", "game"],
    ["--help"],
    ["bogus", "--room", "+1"],
    ["link", "--room", "3", "game", "game"],
    ["apply", "#v1.AQID", "game", "out"],
]
for i, line in enumerate(command_lines):
    put("FuzzToolCommandLine", f"seed-{i}", b"\0".join(a.encode() for a in line))

# Source edits: how many, then for each the file picked, the kind of edit and its bytes.
put("FuzzPackSources", "unchanged", bytes([0, 0, 1, 0, 0, 0, 0]))
put("FuzzPackSources", "kept", bytes([0, 0, 0]) + struct.pack("<H", 40) + b"VORN.ROO header fd 2000 0000 2734\n")
put("FuzzPackSources", "long-glyph", bytes([0, 8, 1]) + struct.pack("<H", 3) + bytes([0, 200]) + b"r" * 200)
put("FuzzPackSources", "bom-room", bytes([0, 9, 1, 0, 0, 0, 3]) + b"\xef\xbb\xbf")

# Share links: a first byte 1 and payload bytes (the harness puts its base's digest in), or 0 and a
# link's text. Rooms as cells (steps, low bytes, high bytes) and whole (low bytes, high bytes).
import base64
import zlib

digest = bytes(16)
share_payloads = {
    "one-cell": bytes([1]) + digest + bytes([1, 4, 1, 7, 3, 0, 0, 0]),
    "cells": bytes([1]) + digest + bytes([1, 25, 3, 0, 5, 186, 1, 2, 0xFE, 0, 0, 0xFF, 0, 0]),
    "whole-room": bytes([1]) + digest + bytes([2, 1, 0]) + bytes(range(192)) + bytes(192) + bytes([9, 1])
    + bytes(384) + bytes([0, 0]),
    "records": bytes([1]) + digest + bytes([0, 1, 67]) + bytes(range(138)) + bytes([1, 16]) + bytes(138),
    "empty": bytes([1]) + digest + bytes([0, 0, 0]),
}
for name, payload in share_payloads.items():
    put("FuzzShareLink", "payload-" + name, bytes([1]) + payload)
    deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = deflater.compress(payload) + deflater.flush()
    link = b"https://example.org/index.html#v1." + base64.urlsafe_b64encode(data).rstrip(b"=")
    put("FuzzShareLink", "link-" + name, bytes([0]) + link)
