#!/usr/bin/env python3
"""Tiles and the title through an image editor (ImageMagick), read back by their colours.

`unpack --tiles png` of the demo game, then every tile and the title re-saved by ImageMagick in
true colour, with alpha, and with the palette it chooses (the colours used, in its own order), and
once written with the palette in reverse order: each packs back to the same five files byte for
byte. A pixel off the mode's colours and a 17 x 16 tile are refused with status 5, the message
naming the file, the place and the colour, and nothing is written.

usage: image_editors.py BUILD_DIR
"""
import glob
import os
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
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args, expect=0):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != expect:
        sys.exit(f"{' '.join(args)}: status {result.returncode}, not {expect}:\n{result.stdout}{result.stderr}")
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def chunks(path):
    data, at, found = read(path), 8, {}
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        found.setdefault(data[at + 4:at + 8].decode("latin-1"), data[at + 8:at + 8 + length])
        at += 12 + length
    return found


def colour_type(path):
    return chunks(path)["IHDR"][9]


def palette(path):
    entries = chunks(path).get("PLTE", b"")
    return [entries[i:i + 3] for i in range(0, len(entries), 3)]


def pictures(folder):
    return sorted(glob.glob(os.path.join(folder, "tiles", "*", "*.png"))) + [os.path.join(folder, "title.png")]


def magick(*options):
    def resave(path):
        run("convert", path, *options[:-1], options[-1] + path + ".new")
        os.replace(path + ".new", path)
    return resave


def reverse_palette(path):
    """The same pixels with the palette in reverse order, as an editor may store it."""
    width, height = struct.unpack(">II", chunks(path)["IHDR"][:8])
    colours = palette(path)
    rgb = run_bytes("convert", path, "-depth", "8", "rgb:-")
    index = {c: len(colours) - 1 - i for i, c in enumerate(colours)}
    rows = b"".join(b"\0" + bytes(index[rgb[3 * (y * width + x):3 * (y * width + x) + 3]] for x in range(width))
                    for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
           chunk(b"PLTE", b"".join(reversed(colours))) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def run_bytes(*args):
    return subprocess.run(args, capture_output=True, check=True).stdout


def main():
    with tempfile.TemporaryDirectory() as work:
        sources = os.path.join(work, "src")
        run(TOOL, "unpack", "--tiles", "png", DEMO_GAME, sources)
        ega = os.path.join(sources, "tiles", "ega", "record-13.png")
        check(colour_type(ega) == 3 and len(palette(ega)) == 16, "unpack wrote no 16-entry indexed tile")
        check(len(palette(os.path.join(sources, "tiles", "cga", "record-13.png"))) == 4, "unpack wrote no 4-entry tile")

        variants = [
            ("true colour", magick("-define", "png:color-type=2", "PNG24:"), lambda p: colour_type(p) == 2),
            ("true colour with alpha", magick("PNG32:"), lambda p: colour_type(p) == 6),
            ("the editor's palette", magick("PNG8:"),
             lambda p: colour_type(p) == 3 and len(palette(p)) < 16 and palette(p)[0] != b"\0\0\0"),
            ("a reversed palette", reverse_palette, lambda p: palette(p)[0] == b"\xff\xff\xff"),
        ]
        for label, resave, holds in variants:
            copy = os.path.join(work, label.replace(" ", "-"))
            shutil.copytree(sources, copy)
            for picture in pictures(copy):
                resave(picture)
            check(holds(os.path.join(copy, "tiles", "ega", "record-13.png")), f"{label}: the tile is not saved so")
            out = os.path.join(work, label.replace(" ", "-") + "-game")
            run(TOOL, "pack", copy, out)
            for name in GAME_FILES:
                check(read(os.path.join(out, name)) == read(os.path.join(DEMO_GAME, name)), f"{label}: {name} differs")

        refusals = [
            ("an off-palette pixel", "tiles/ega/record-13.png",
             ("-fill", "#123456", "-draw", "point 3,5", "PNG24:"), ["record-13.png", "pixel (3,5)", "#123456", "nearest is #555555 (colour 8)"]),
            ("a 17 x 16 tile", "tiles/cga/record-07.png", ("-background", "black", "-extent", "17x16", "PNG8:"),
             ["record-07.png", "17 x 16", "16 x 16"]),
            ("an off-palette title pixel", "title.png", ("-fill", "#0000aa", "-draw", "point 300,190", "PNG24:"),
             ["title.png", "pixel (300,190)", "#0000aa"]),
        ]
        for label, picture, options, words in refusals:
            copy = os.path.join(work, "bad")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(sources, copy)
            magick(*options)(os.path.join(copy, picture))
            out = os.path.join(work, "bad-game")
            result = run(TOOL, "pack", copy, out, expect=5)
            for word in words:
                check(word in result.stderr, f"{label}: the message does not name {word}: {result.stderr.strip()}")
            check(not os.path.exists(out), f"{label}: pack wrote {out}")
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("every re-saved picture packed back; bad ones refused")


main()
