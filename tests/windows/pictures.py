#!/usr/bin/env python3
"""pictures.py FOLDER: turns the 24-bit BMP pictures that the Windows build's "snap" lines save
(scripts/screenshots) into PNG files, removes the BMP files, and checks that every picture the
screenshot scripts ask for is there, shows something (not one colour) and has the size of its
window: the client area of the form with a fixed frame and a caption bar around it.

Exit code 0 when every picture passes; otherwise the failures are listed."""
import collections
import os
import struct
import sys
import zlib

# Client areas of the forms; a box may have any size that holds a text and a button.
WIZARD = (490, 311)
CLIENTS = {
    "pgFirst": WIZARD, "pgLicense": WIZARD, "pgTypeInst": WIZARD, "pgSelComp": WIZARD,
    "pgProgGrp": WIZARD, "pgLast": WIZARD, "pgAction": WIZARD,
    "DirSelectDlg": (225, 244), "fmInstProc": (422, 108),
}
BOXES = ("cancel-question", "final-box")
# A fixed frame is a few pixels a side; the caption bar adds some 15 to 30 pixels.
FRAME = (2, 12)
CAPTION = (14, 40)


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError("no BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    if struct.unpack_from("<H", data, 28)[0] != 24:
        raise ValueError("not a 24-bit picture")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = height - 1 - y if height > 0 else y  # bottom-up unless the height is negative
        row = data[offset + source * stride: offset + source * stride + width * 3]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        rows.append(bytes(rgb))
    return width, abs(height), rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows), 9)))
        f.write(chunk(b"IEND", b""))


def blank(width, height, rows):
    """One colour (or nearly: a frame around nothing) is a picture of no window."""
    counts = collections.Counter()
    for row in rows:
        counts.update(row[i:i + 3] for i in range(0, len(row), 3))
    most = counts.most_common(1)[0][1]
    return len(counts) < 4 or most > 0.97 * width * height


def check_size(name, width, height):
    for key, (cw, ch) in CLIENTS.items():
        if name.endswith("-" + key):
            dx, dy = width - cw, height - ch
            if not (2 * FRAME[0] <= dx <= 2 * FRAME[1] and
                    2 * FRAME[0] + CAPTION[0] <= dy <= 2 * FRAME[1] + CAPTION[1]):
                return "%dx%d is no window around a client area of %dx%d" % (width, height, cw, ch)
            return None
    if any(name.endswith("-" + box) for box in BOXES):
        return None if width >= 100 and height >= 60 else "%dx%d is too small for a box" % (
            width, height)
    return "no picture of that name is expected"


def main(folder):
    failures = []
    names = set()
    for file in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(file)
        path = os.path.join(folder, file)
        if ext == ".txt":
            failures.append("%s: the window was not on screen (%s)" % (stem, file))
            continue
        if ext != ".bmp":
            continue
        names.add(stem)
        try:
            width, height, rows = read_bmp(path)
        except ValueError as e:
            failures.append("%s: %s" % (file, e))
            continue
        write_png(os.path.join(folder, stem + ".png"), width, height, rows)
        os.remove(path)
        print("%s.png %dx%d" % (stem, width, height))
        why = check_size(stem, width, height)
        if not why and blank(width, height, rows):
            why = "blank"
        if why:
            failures.append("%s: %s" % (stem, why))
    for key in list(CLIENTS) + list(BOXES):
        if not any(n.endswith("-" + key) for n in names):
            failures.append("no picture of %s" % key)
    for line in failures:
        print("FAILED " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
