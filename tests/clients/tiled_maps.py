#!/usr/bin/env python3
"""Rooms through the Tiled map editor itself (Debian's tiled, headless).

For the demo game and a generated game with codes 0, 13 and -1 in rooms of both wall styles:
- tmxrasterizer draws every map that `unpack --rooms tmx` writes (markers layer hidden,
  transparent read as black) exactly as `export` draws the grid with both switches on; only the
  marker cells, room 18's caption and the cells of codes the viewer draws nothing for (which show
  their number in the editor) are set aside;
- every map re-saved by `tiled --export-map` (as it is, with the tileset embedded, and from layer
  data in base64, zlib, gzip and zstd), and the tileset re-saved by Tiled, pack back to the same five files byte for byte;
- a cell edited in a map's CSV changes exactly that word of VORN.ROO.

usage: tiled_maps.py BUILD_DIR
"""
import base64
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "vornlens-tool")
DEMO_GAME = os.path.join(BUILD, "demo-game")
GAME_FILES = ["VORN.ROO", "VORN.EGA", "VORN.CGA", "VORN.TIT", "vorn.dat"]
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=tempfile.mkdtemp())
EGA_PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
               (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
               (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
               (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
GRID_LEFT, CELL, COLUMNS, ROWS = 51, 16, 16, 12
SECOND_STYLE = set(range(6, 11)) | set(range(15, 21))
failures = []


def run(*args, **kwargs):
    result = subprocess.run(args, env=ENV, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def room_codes(roo, room):
    return list(struct.unpack_from("<192h", roo, 7 + 386 * room + 2))


def generated_game(work):
    """The demo game with codes 0, 13 and -1 in rooms 1 and 2 (first wall style) and 6 and 7 (second)."""
    game = os.path.join(work, "generated")
    shutil.copytree(DEMO_GAME, game)
    roo = bytearray(read(os.path.join(game, "VORN.ROO")))
    for room in (1, 2, 6, 7):
        codes = room_codes(roo, room)
        for cell, code in enumerate([0, 13, -1, 1, 9, 8, 12, -1, 13, 0]):
            codes[5 * COLUMNS + 3 + cell] = code
        struct.pack_into("<192h", roo, 7 + 386 * room + 2, *codes)
    with open(os.path.join(game, "VORN.ROO"), "wb") as f:
        f.write(roo)
    return game


def rgb_pixels(png):
    return run_bytes("convert", png, "-background", "black", "-alpha", "remove", "-alpha", "off", "-depth", "8", "rgb:-")


def run_bytes(*args):
    result = subprocess.run(args, env=ENV, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def set_aside(room, codes, markers):
    cells = set(markers)
    if room == 18:  # the caption covers x 104 ... 263 of pixel rows 0 ... 7: cells 3 ... 13 of row 0
        cells |= {(c, 0) for c in range(3, 14)}
    cells |= {(i % COLUMNS, i // COLUMNS) for i, code in enumerate(codes) if code != 0 and not 1 <= code <= 12}
    return cells


def compare_with_export(name, game, sources, work):
    exported = os.path.join(work, name + "-export")
    run(TOOL, "export", "--game", game, "--room", "all", "--format", "pgm", "--show-hidden-walls",
        "--hide-walk-through-walls", "--out", exported)
    roo = read(os.path.join(game, "VORN.ROO"))
    for room in range(1, 26):
        tmx = os.path.join(sources, "rooms", f"room-{room:02d}.tmx")
        png = os.path.join(work, f"{name}-{room:02d}.png")
        run("tmxrasterizer", "--hide-layer", "markers", tmx, png)
        drawn = rgb_pixels(png)
        check(len(drawn) == 256 * 192 * 3, f"{name} room {room}: tmxrasterizer drew {len(drawn)} bytes, not 256 x 192")
        page = read(os.path.join(exported, f"room-{room:02d}.pgm"))[len(b"P5\n320 200\n255\n"):]
        text = read(tmx).decode()
        markers = {(int(x) // CELL, int(y) // CELL) for x, y in re.findall(r'<object [^>]*x="(\d+)" y="(\d+)"', text)}
        check(len(markers) >= 2, f"{name} room {room}: the markers layer holds {len(markers)} places")
        codes = room_codes(roo, room)
        aside = set_aside(room, codes, markers)
        wrong = None
        for y in range(ROWS * CELL):
            for x in range(COLUMNS * CELL):
                if (x // CELL, y // CELL) in aside:
                    continue
                want = EGA_PALETTE[page[y * 320 + GRID_LEFT + x]]
                got = tuple(drawn[3 * (y * 256 + x):3 * (y * 256 + x) + 3])
                if got != want and wrong is None:
                    wrong = (x, y, got, want)
        check(wrong is None, f"{name} room {room}: pixel {wrong and wrong[:2]} is {wrong and wrong[2]} in Tiled, "
                             f"{wrong and wrong[3]} in export")
        for i, code in enumerate(codes):  # a code the viewer draws nothing for shows its number
            if code != 0 and not 1 <= code <= 12:
                x, y = CELL * (i % COLUMNS), CELL * (i // COLUMNS)
                lit = any(drawn[3 * ((y + dy) * 256 + x + dx)] for dy in range(CELL) for dx in range(CELL))
                check(lit, f"{name} room {room}: the cell of code {code} shows nothing in Tiled")


def pack_and_compare(label, sources, game, work):
    out = os.path.join(work, label + "-game")
    run(TOOL, "pack", sources, out)
    for f in GAME_FILES:
        check(read(os.path.join(out, f)) == read(os.path.join(game, f)), f"{label}: {f} differs after pack")


def resave(sources, *options):
    for room in range(1, 26):
        tmx = os.path.join(sources, "rooms", f"room-{room:02d}.tmx")
        run("tiled", *options, "--export-map", "tmx", tmx, tmx)


def rewrite_layer_data(sources, compression):
    """Layer data as base64, compressed as asked, written over the CSV of every map."""
    for room in range(1, 26):
        tmx = os.path.join(sources, "rooms", f"room-{room:02d}.tmx")
        text = read(tmx).decode()
        csv = re.search(r'<data encoding="csv">(.*?)</data>', text, re.S).group(1)
        raw = struct.pack("<192I", *[int(v) for v in csv.replace("\n", "").split(",")])
        packed = {"": raw, "zlib": zlib.compress(raw), "gzip": gzip.compress(raw)}.get(compression)
        if compression == "zstd":
            packed = run_bytes_input(["zstd", "-q", "-c"], raw)
        attributes = 'encoding="base64"' + (f' compression="{compression}"' if compression else "")
        text = re.sub(r'<data encoding="csv">.*?</data>',
                      f"<data {attributes}>\n   {base64.b64encode(packed).decode()}\n  </data>", text, flags=re.S)
        with open(tmx, "w") as f:
            f.write(text)


def run_bytes_input(args, data):
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def round_trips(name, game, sources, work):
    for label, prepare in [
        ("as written", lambda s: None),
        ("re-saved", lambda s: resave(s)),
        ("re-saved with the tileset embedded", lambda s: resave(s, "--embed-tilesets")),
        ("tileset re-saved", lambda s: run("tiled", "--export-tileset", "tsx", os.path.join(s, "rooms", "tiles.tsx"),
                                           os.path.join(s, "rooms", "tiles.tsx"))),
        ("base64", lambda s: (rewrite_layer_data(s, ""), resave(s))),
        ("base64 zlib", lambda s: (rewrite_layer_data(s, "zlib"), resave(s))),
        ("base64 gzip", lambda s: (rewrite_layer_data(s, "gzip"), resave(s))),
        ("base64 zstd", lambda s: (rewrite_layer_data(s, "zstd"), resave(s))),
    ]:
        copy = os.path.join(work, f"{name}-{label.replace(' ', '-')}")
        shutil.copytree(sources, copy)
        prepare(copy)
        if label == "tileset re-saved":
            check("tiledversion=" in read(os.path.join(copy, "rooms", "tiles.tsx")).decode(),
                  f"{name} {label}: tiles.tsx was not written by Tiled")
        elif label != "as written":
            text = read(os.path.join(copy, "rooms", "room-03.tmx")).decode()
            check("tiledversion=" in text, f"{name} {label}: room-03.tmx was not written by Tiled")
            want = {"base64": 'encoding="base64">', "base64 zlib": 'compression="zlib"',
                    "base64 gzip": 'compression="gzip"', "base64 zstd": 'compression="zstd"',
                    "re-saved with the tileset embedded": "<tileset firstgid=\"1\" name="}.get(label)
            check(want is None or want in text, f"{name} {label}: Tiled did not write {want}")
        pack_and_compare(f"{name} {label}", copy, game, work)


def edited_cell(game, sources, work):
    copy = os.path.join(work, "edited")
    shutil.copytree(sources, copy)
    tmx = os.path.join(copy, "rooms", "room-05.tmx")
    text = read(tmx).decode()
    head, csv, tail = re.split(r'(?s)(?<=<data encoding="csv">)(.*?)(?=</data>)', text)[:3]
    values = csv.replace("\n", "").split(",")
    cell = 7 * COLUMNS + 9
    values[cell] = "4" if values[cell] != "4" else "5"  # gid 4 is code 4, gid 5 code 5
    rows = [",".join(values[r * COLUMNS:(r + 1) * COLUMNS]) for r in range(ROWS)]
    with open(tmx, "w") as f:
        f.write(head + "\n" + ",\n".join(rows) + "\n" + tail)
    out = os.path.join(work, "edited-game")
    run(TOOL, "pack", copy, out)
    before, after = read(os.path.join(game, "VORN.ROO")), read(os.path.join(out, "VORN.ROO"))
    changed = [i for i in range(len(before)) if before[i] != after[i]]
    word = 7 + 386 * 5 + 2 + 2 * cell
    check(len(before) == len(after) and changed and set(changed) <= {word, word + 1},
          f"the edited cell changed bytes {changed[:8]}, not only the word at {word}")
    check(struct.unpack_from("<h", after, word)[0] == int(values[cell]), "the edited cell holds the wrong code")


def main():
    with tempfile.TemporaryDirectory() as work:
        for name, game in [("demo", DEMO_GAME), ("generated", generated_game(work))]:
            sources = os.path.join(work, name + "-src")
            run(TOOL, "unpack", "--rooms", "tmx", game, sources)
            compare_with_export(name, game, sources, work)
            round_trips(name, game, sources, work)
            if name == "demo":
                edited_cell(game, sources, work)
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("all maps drawn and packed back as expected")


main()
