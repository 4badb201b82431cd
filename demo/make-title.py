#!/usr/bin/env python3
"""Draws the demo's title picture and writes it as demo/title.txt (200 rows of 320 colour digits).

The picture is the source pack reads; this script is only how it was first drawn: edit title.txt
(or replace it with a 320 x 200 indexed title.png) as freely as any other source. Lettering uses the
demo's own glyphs.txt, the tile row the demo's own 4-colour tiles.

The mode-choice screen blanks and draws over parts of the title; PROTECTED lists them, and the
script refuses to draw anything there.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 320, 200
pic = [[0] * W for _ in range(H)]

# (x1, y1, x2, y2): the prompt frame and its inside, the six boxes the mode-choice screen clears,
# its credit lines at y 142 and 149, its line art from (39, 120) and the large word at (146, 33).
PROTECTED = [(63, 97, 259, 118), (26, 183, 146, 189), (26, 190, 292, 198), (137, 52, 196, 57),
             (145, 33, 273, 48), (147, 59, 233, 65), (147, 73, 236, 80), (100, 140, 292, 156),
             (36, 117, 113, 163), (143, 31, 240, 54)]


def plot(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        pic[y][x] = c


def box(x1, y1, x2, y2, c):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            plot(x, y, c)


def line(x1, y1, x2, y2, c, pen=1):
    dx, dy = abs(x2 - x1), -abs(y2 - y1)
    sx, sy = (1 if x1 < x2 else -1), (1 if y1 < y2 else -1)
    err = dx + dy
    while True:
        box(x1, y1, x1 + pen - 1, y1 + pen - 1, c)
        if (x1, y1) == (x2, y2):
            break
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x1 += sx
        if e2 <= dx:
            err += dx
            y1 += sy


def circle(cx, cy, r, c, thickness=1):
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if r - thickness < d <= r:
                plot(x, y, c)


def disc(cx, cy, r, c):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                plot(x, y, c)


DIRS = {'u': (0, -1), 'd': (0, 1), 'l': (-1, 0), 'r': (1, 0), 'e': (1, -1), 'f': (1, 1), 'g': (-1, 1), 'h': (-1, -1)}


def strokes(text, x, y, unit, c, pen):
    """Runs the relative commands of a glyph string with `unit` pixels a unit; returns the pen."""
    blank = back = False
    for cmd, count in re.findall(r'([a-z])(\d*)', text.lower()):
        if cmd == 'b':
            blank = True
            continue
        if cmd == 'n':
            back = True
            continue
        n = int(count) if count else 1
        dx, dy = DIRS[cmd]
        tx, ty = x + dx * n * unit, y + dy * n * unit
        if not blank:
            line(x, y, tx, ty, c, pen)
        if not back:
            x, y = tx, ty
        blank = back = False
    return x, y


def read_glyphs():
    glyphs = {}
    with open(os.path.join(HERE, 'glyphs.txt')) as f:
        for letter, item in zip('abcdefghijklmnopqrstuvwxyz', f.read().split('\n')):
            item = item.strip()
            glyphs[letter] = item[1:-1] if item.startswith('"') else item
    return glyphs


def text(s, x, y, unit, c, pen, cell=6):
    for ch in s:
        if ch != ' ':
            strokes(GLYPHS[ch], x, y, unit, c, pen)
        x += round(cell * unit)


def read_tile(name):
    with open(os.path.join(HERE, 'tiles', 'cga', name)) as f:
        return [[0 if ch == '.' else int(ch, 16) for ch in row] for row in f.read().split()]


def put_tile(tile, x, y):
    for r, row in enumerate(tile):
        for i, c in enumerate(row):
            if c:
                plot(x + i, y + r, c)


GLYPHS = read_glyphs()

# Border: a red frame on the screen's edge, yellow diamonds in the corners.
for x in range(W):
    plot(x, 0, 2)
    plot(x, H - 1, 2)
for y in range(H):
    plot(0, y, 2)
    plot(W - 1, y, 2)
for cx, cy in ((8, 8), (311, 8), (8, 191), (311, 191)):
    for dy in range(-4, 5):
        line(cx - 4 + abs(dy), cy + dy, cx + 4 - abs(dy), cy + dy, 3)
    plot(cx, cy, 2)

# The name, in the demo's own letters five pixels a unit, red shadow under yellow.
text('vornlens', 47, 6, 5, 2, 3)
text('vornlens', 45, 4, 5, 3, 3)

# A lens over a little map of the dungeon.
LENS_MAP = ['#############',
            '#.....#.....#',
            '#.o...+..~~.#',
            '#.....#..~~.#',
            '###+###.....#',
            '#.....###+###',
            '#..*..#.....#',
            '#.....%...,,#',
            '####+##...,,#',
            '#.....#.!...#',
            '#.....+.....#',
            '#.....#....x#',
            '#############']
cx, cy, r = 62, 62, 25
for y in range(cy - r, cy + r + 1):
    for x in range(cx - r, cx + r + 1):
        if (x - cx) ** 2 + (y - cy) ** 2 < (r - 3) ** 2:
            cell = LENS_MAP[(y - 36) // 4][(x - 36) // 4]
            lit = {'#': 2, '%': 2, '+': 3, '~': 1 if (x + y) % 2 else 0, ',': 1 if (x * y) % 3 == 0 else 0,
                   'o': 1, 'x': 3, '*': 3, '!': 3}
            plot(x, y, lit.get(cell, 0))
circle(cx, cy, r, 3, 3)
circle(cx, cy, r - 3, 2, 1)
line(80, 80, 96, 93, 2, 4)
line(81, 80, 97, 93, 3, 2)

# A gate in a brick arch on the right.
for y in range(56, 96):
    for x in range(248, 312):
        inside = (x - 280) ** 2 + (y - 76) ** 2 < 16 ** 2 or (264 <= x <= 296 and y >= 76)
        arch = (x - 280) ** 2 + (y - 76) ** 2 < 26 ** 2 or (254 <= x <= 306 and y >= 76)
        if inside:
            plot(x, y, 3 if (x - 264) % 8 else 0)
        elif arch:
            row = (y - 50) // 5
            brick = (x + (4 if row % 2 else 0)) % 10 != 0 and (y - 50) % 5 != 0
            plot(x, y, 2 if brick else 0)
box(290, 82, 292, 84, 2)

# Torches on both sides of the lower half.
for tx in (16, 304):
    box(tx - 1, 160, tx + 1, 180, 3)
    box(tx - 4, 158, tx + 4, 159, 2)
    disc(tx, 151, 5, 2)
    disc(tx, 152, 3, 3)
    line(tx, 142, tx, 146, 2)

# A row of the game's own tiles.
for i, name in enumerate(['record-13.txt', 'record-08.txt', 'record-12.txt', 'record-14.txt', 'record-15.txt',
                          'record-06.txt', 'record-02.txt', 'record-01.txt', 'record-00.txt', 'record-16.txt',
                          'record-10.txt', 'record-07.txt']):
    put_tile(read_tile(name), 118 + 16 * i, 121)

text('rooms of bellomarti', 101, 167, 2, 1, 1, cell=5)

for x1, y1, x2, y2 in PROTECTED:
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            assert pic[y][x] == 0, (x, y, (x1, y1, x2, y2))

with open(os.path.join(HERE, 'title.txt'), 'w') as f:
    for row in pic:
        f.write(''.join('.' if c == 0 else str(c) for c in row) + '\n')
