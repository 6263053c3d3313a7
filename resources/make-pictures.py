#!/usr/bin/env python3
"""Writes the program's own pictures as 16-colour BMP files: the wizard's left panel (LEFTLOGO),
the background (BACKGROUND) and the four 16 x 16 check pictures of the component tree.
Run it from anywhere; the files land beside this script. The output is byte-stable."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The palette: black, white, two greys, then shades from navy to light blue, then accents.
PALETTE = [
    (0, 0, 0), (255, 255, 255), (128, 128, 128), (192, 192, 192),
    (0, 0, 96), (0, 16, 128), (0, 40, 150), (16, 64, 170),
    (32, 88, 190), (56, 112, 205), (88, 140, 220), (120, 168, 232),
    (160, 196, 242), (200, 224, 250), (255, 200, 0), (0, 160, 120),
]
BLACK, WHITE, GREY, SILVER = 0, 1, 2, 3
SHADES = list(range(4, 14))
GOLD, GREEN = 14, 15


def bmp(width, height, pixel):
    """A 4-bit BMP; pixel(x, y) gives a palette index, y = 0 is the top row."""
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(height)):  # bottom-up
        row = bytearray(row_bytes)
        for x in range(width):
            value = pixel(x, y) & 0xF
            row[x // 2] |= value << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    bits = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    return header + info + palette + bits


def shade(t):
    """A shade of blue for 0 <= t <= 1, dark to light."""
    return SHADES[min(len(SHADES) - 1, max(0, int(t * len(SHADES))))]


def left_logo(x, y):
    # Modules: a stack of blocks, three rows, the top one gold.
    for row, (count, top) in enumerate([(1, 60), (2, 92), (3, 124)]):
        width = 30
        start = (157 - count * width - (count - 1) * 6) // 2
        for i in range(count):
            left = start + i * (width + 6)
            if left <= x < left + width and top <= y < top + 24:
                edge = x in (left, left + width - 1) or y in (top, top + 23)
                return WHITE if edge else (GOLD if row == 0 else GREEN if row == 1 else SHADES[1])
    return shade(1.0 - y / 260.0)


def background(x, y):
    return shade(0.15 + 0.7 * (x / 256.0 + y / 192.0) / 2)


CHECK = [(3, 6), (3, 7), (3, 8), (4, 7), (4, 8), (4, 9), (5, 8), (5, 9), (5, 10), (6, 7), (6, 8),
         (6, 9), (7, 6), (7, 7), (7, 8), (8, 5), (8, 6), (8, 7), (9, 4), (9, 5), (9, 6), (10, 3),
         (10, 4), (10, 5)]


def check_box(inside, mark, mark_colour):
    def pixel(x, y):
        if not (1 <= x <= 13 and 1 <= y <= 13):
            return WHITE  # outside the box: the tree's own background
        if x in (1, 13) or y in (1, 13):
            return GREY if x == 13 or y == 13 else BLACK
        if mark and (x, y) in CHECK:
            return mark_colour
        return inside
    return pixel


PICTURES = {
    "leftlogo.bmp": (157, 260, left_logo),
    "background.bmp": (256, 192, background),
    "treechecked.bmp": (16, 16, check_box(WHITE, True, BLACK)),
    "treepartial.bmp": (16, 16, check_box(SILVER, True, GREY)),
    "treeunchecked.bmp": (16, 16, check_box(WHITE, False, BLACK)),
    "treegrey.bmp": (16, 16, check_box(SILVER, False, BLACK)),
}

if __name__ == "__main__":
    for name, (w, h, pixel) in PICTURES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(bmp(w, h, pixel))
