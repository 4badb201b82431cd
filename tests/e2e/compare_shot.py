#!/usr/bin/env python3
"""Compares a screenshot of the Vornlens window with the picture `vornlens-tool replay` wrote.

usage: compare_shot.py SHOT.ppm EXPECTED.png [title|choice|room] [--notice TEXT]
       compare_shot.py SHOT.ppm EXPECTED.png text [--notice TEXT]  (a 640 x 400 text screen picture)
       compare_shot.py --region SHOT.ppm X0 X1 Y0 Y1   (prints the region's sampled RGB values)

The screenshot (binary PPM of the window's inside) is read back to 320 x 200 colour numbers: the
picture's place in the window is worked out as the program does it (the largest 4:3 rectangle that
fits, centred), each source pixel is sampled at the centre of its area, and the RGB value is mapped
to the nearest colour of the expected picture's palette. Pixels that may differ because they move
with time are skipped: on the title screen the prompt inside its frame, on the mode-choice screen
the two blinking dots. Exit status 0 when every other pixel matches, 1 with a report otherwise.

A text screen is enlarged by a factor that is seldom whole (640 x 400 shown at 4:3), so its one
pixel wide strokes come out blended: it is compared cell by cell instead, each 8 x 16 character
cell's share of lit pixels against the window's brightness over the same cell, and every blank
cell must be black.

With --notice, the window holds the front end's notice strip under the picture (NoticeStrip.h):
the picture is fitted to the space above it, and the strip must show TEXT exactly, pixel for pixel,
as the program wraps and draws it with the 8 x 16 shapes of src/display/Cp437Font8x16.h.
"""
import os
import re
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 200

# Regions (x0, x1, y0, y1, inclusive) whose pixels change with the clock.
MOVING = {
    "title": [(63, 259, 97, 118)],  # the cycling prompt and its frame
    "choice": [(66, 67, 138, 139), (74, 75, 138, 139)],  # the blinking dots
    "room": [],
}


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[at:]


def read_indexed_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, palette = 8, b"", []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            if colour_type != 3 or body[12] != 0:
                raise SystemExit(f"{path}: not an indexed, non-interlaced PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    previous = bytearray(stride)
    pixels = []
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        left_of = max(1, depth // 8)
        for i in range(stride):
            a = line[i - left_of] if i >= left_of else 0
            b = previous[i]
            c = previous[i - left_of] if i >= left_of else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        previous = line
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            pixels.append(byte >> shift & mask)
    return width, height, pixels, palette


NOTICE_LINES = 3
NOTICE_COLOUR = (0xFF, 0xFF, 0x55)
FONT_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "display",
                           "Cp437Font8x16.h")


def notice_scale(width, height):
    return max(1, min(width // 640, height // 480, 4))


def notice_height(width, height):
    return (NOTICE_LINES + 1) * 16 * notice_scale(width, height)


def cp437(text):
    out = []
    for c in text:
        if c == "\u2026":
            out.append("...")
        elif c in "\u2013\u2014\u2212":
            out.append("-")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(" ")
        elif ord(c) < 0x7F:
            out.append(c)
        else:
            out.append("?")
    return "".join(out)


def wrap_notice(text, columns):
    """The strip's lines, as WrapNotice makes them."""
    width = max(columns, 1)
    rest, lines = cp437(text), []
    while rest and len(lines) < NOTICE_LINES:
        if len(rest) <= width:
            lines.append(rest)
            rest = ""
            break
        cut = rest.rfind(" ", 0, width + 1)
        if cut <= 0:
            cut = width
        lines.append(rest[:cut])
        rest = rest[cut:]
        if rest.startswith(" "):
            rest = rest[1:]
    if rest and lines:
        last = lines[-1]
        if len(last) + 3 > width:
            last = last[:max(width - 3, 0)]
        lines[-1] = last + "..."
    return lines


def read_font():
    with open(FONT_HEADER) as f:
        body = f.read()
    body = body[body.index("{") + 1:body.rindex("}")]
    return [int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})", body)]


def compare_notice(shot_w, shot_h, shot, text):
    """The strip under the picture against TEXT drawn as the program draws it."""
    scale = notice_scale(shot_w, shot_h)
    top = shot_h - notice_height(shot_w, shot_h)
    cell_w, cell_h = 8 * scale, 16 * scale
    lines = wrap_notice(text, (shot_w - 2 * cell_w) // cell_w)
    font = read_font()
    lit = set()
    for number, line in enumerate(lines):
        line_top = top + cell_h // 2 + number * cell_h
        for column, char in enumerate(line.encode("latin-1", "replace")):
            left = cell_w + column * cell_w
            for row in range(16):
                bits = font[char * 16 + row]
                for bit in range(8):
                    if bits & (0x80 >> bit):
                        for dy in range(scale):
                            for dx in range(scale):
                                lit.add((left + bit * scale + dx, line_top + row * scale + dy))
    wrong = 0
    for y in range(top, shot_h):
        for x in range(shot_w):
            at = 3 * (y * shot_w + x)
            want = NOTICE_COLOUR if (x, y) in lit else (0, 0, 0)
            if tuple(shot[at:at + 3]) != want:
                wrong += 1
    if wrong:
        print(f"MISMATCH: the notice strip differs in {wrong} pixels from {lines}")
        return 1
    print(f"notice: {lines}")
    return 0


def fit_picture(width, height):
    """The picture's rectangle in the window, as the program fits it (4:3, centred)."""
    if width * 3 > height * 4:
        h, w = height, height * 4 // 3
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def sample(shot_w, shot_h, shot, x, y):
    vx, vy, vw, vh = fit_picture(shot_w, shot_h)
    sx = vx + (2 * x + 1) * vw // (2 * WIDTH)
    sy = vy + (2 * y + 1) * vh // (2 * HEIGHT)
    at = 3 * (sy * shot_w + sx)
    return tuple(shot[at:at + 3])


def print_region(args):
    shot_w, shot_h, shot = read_ppm(args[0])
    x0, x1, y0, y1 = (int(v) for v in args[1:5])
    print(" ".join("%02x%02x%02x" % sample(shot_w, shot_h, shot, x, y)
                   for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)))
    return 0


def compare_text(shot_w, shot_h, shot, expected, palette):
    """Cell by cell: the expected share of lit pixels against the window's mean brightness."""
    vx, vy, vw, vh = fit_picture(shot_w, shot_h)
    lit_level = sum(palette[7]) / 3
    wrong = []
    for row in range(25):
        for column in range(80):
            lit = sum(1 for y in range(16) for x in range(8)
                      if expected[(16 * row + y) * 640 + 8 * column + x] != 0)
            x0, x1 = vx + column * 8 * vw // 640, vx + (column + 1) * 8 * vw // 640
            y0, y1 = vy + row * 16 * vh // 400, vy + (row + 1) * 16 * vh // 400
            total = 0
            for sy in range(y0, y1):
                line = shot[3 * (sy * shot_w + x0):3 * (sy * shot_w + x1)]
                total += sum(line)
            brightness = total / (3 * (x1 - x0) * (y1 - y0)) / lit_level
            if (lit == 0 and brightness > 0.01) or abs(brightness - lit / 128) > 0.08:
                wrong.append((row + 1, column + 1, lit / 128, brightness))
    if not wrong:
        print("match: 2000 text cells compared")
        return 0
    print(f"MISMATCH: {len(wrong)} of 2000 text cells differ; window {shot_w} x {shot_h}")
    for row, column, want, got in wrong[:8]:
        print(f"  row {row} column {column}: {want:.2f} of the cell lit expected, window shows {got:.2f}")
    return 1


def main():
    if sys.argv[1] == "--region":
        return print_region(sys.argv[2:])
    args = sys.argv[1:]
    notice = None
    if "--notice" in args:
        at = args.index("--notice")
        notice = args[at + 1]
        del args[at:at + 2]
    if notice is not None:
        shot_w, shot_h, shot = read_ppm(args[0])
        if compare_notice(shot_w, shot_h, shot, notice) != 0:
            return 1
        # The picture above the strip: compared as a window of that height.
        shot_h -= notice_height(shot_w, shot_h)
        shot = shot[:3 * shot_w * shot_h]
    if len(args) > 2 and args[2] == "text":
        if notice is None:
            shot_w, shot_h, shot = read_ppm(args[0])
        width, height, expected, palette = read_indexed_png(args[1])
        if (width, height) != (640, 400):
            raise SystemExit(f"{args[1]}: {width} x {height}, not 640 x 400")
        return compare_text(shot_w, shot_h, shot, expected, palette)
    shot_path, expected_path = args[0], args[1]
    moving = MOVING[args[2] if len(args) > 2 else "room"]
    if notice is None:
        shot_w, shot_h, shot = read_ppm(shot_path)
    width, height, expected, palette = read_indexed_png(expected_path)
    if (width, height) != (WIDTH, HEIGHT):
        raise SystemExit(f"{expected_path}: {width} x {height}, not 320 x 200")
    vx, vy, vw, vh = fit_picture(shot_w, shot_h)

    wrong, blended, skipped = [], 0, 0
    for y in range(HEIGHT):
        sy = vy + (2 * y + 1) * vh // (2 * HEIGHT)
        for x in range(WIDTH):
            if any(x0 <= x <= x1 and y0 <= y <= y1 for x0, x1, y0, y1 in moving):
                skipped += 1
                continue
            sx = vx + (2 * x + 1) * vw // (2 * WIDTH)
            at = 3 * (sy * shot_w + sx)
            rgb = shot[at:at + 3]
            distances = [sum((rgb[k] - colour[k]) ** 2 for k in range(3)) for colour in palette]
            nearest = min(range(len(palette)), key=distances.__getitem__)
            if distances[nearest] > 3 * 8 ** 2:
                blended += 1
            if nearest != expected[y * WIDTH + x] or distances[nearest] > 3 * 8 ** 2:
                wrong.append((x, y, expected[y * WIDTH + x], nearest, tuple(rgb)))
    if not wrong:
        print(f"match: {WIDTH * HEIGHT - skipped} pixels compared, {skipped} moving pixels skipped")
        return 0
    xs = [w[0] for w in wrong]
    ys = [w[1] for w in wrong]
    print(f"MISMATCH: {len(wrong)} pixels differ ({blended} not a palette colour), "
          f"within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; window {shot_w} x {shot_h}, "
          f"picture at {vx},{vy} size {vw} x {vh}")
    for x, y, want, got, rgb in wrong[:8]:
        print(f"  ({x},{y}): expected colour {want}, window shows {got} {rgb}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
