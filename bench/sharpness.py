#!/usr/bin/env python3
"""Sharpness of captured frames: the mean absolute Laplacian of their luma.

    bench/sharpness.py FRAME.png...

Reads 8-bit RGB or RGBA PNG files (as the capture writes them), takes each
pixel's luma as 0.299 R + 0.587 G + 0.114 B, and prints, per file, the mean
over the inner pixels of |4 L(x, y) - L(x - 1, y) - L(x + 1, y) - L(x, y - 1)
- L(x, y + 1)|. A softer picture scores lower: compare a frame before and
after a change to the camera (the 1920x1080 frame at 29 s is the closest
zoom before the veil). Needs nothing beyond Python's standard library.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    at = 8
    idat = []
    width = height = channels = None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace != 0:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(line)
        previous = line
    luma = [
        [0.299 * row[x * channels] + 0.587 * row[x * channels + 1] + 0.114 * row[x * channels + 2]
         for x in range(width)]
        for row in rows
    ]
    return width, height, luma


def mean_absolute_laplacian(width, height, luma):
    total = 0.0
    for y in range(1, height - 1):
        above, here, below = luma[y - 1], luma[y], luma[y + 1]
        for x in range(1, width - 1):
            total += abs(4 * here[x] - here[x - 1] - here[x + 1] - above[x] - below[x])
    return total / ((width - 2) * (height - 2))


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in sys.argv[1:]:
        print(f"{mean_absolute_laplacian(*read_png(path)):.4f} {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
