#!/usr/bin/python3
"""Writes a test water picture: a noisy bluish river with a lake on white land, as an
uncompressed BMP of 24 bits, or of 8 bits with a table of white and 255 bluish shades.

usage: make_picture.py WIDTH HEIGHT BITS OUT

Seeded, so every run times the same picture. Rows are made a block at a time, so a
16384 x 16384 picture needs little more memory than one block.
"""
import math
import struct
import sys

import numpy as np

BLOCK_ROWS = 512


def water_mask(width, y0, y1, height):
    """Which pixels of rows y0..y1 (top-down) are water: a winding river and a round lake."""
    ys = np.arange(y0, y1, dtype=np.float64)[:, None]
    xs = np.arange(width, dtype=np.float64)[None, :]
    centre = width * (0.55 + 0.18 * np.sin(2 * math.pi * ys / (0.7 * height)))
    half = width * (0.035 + 0.012 * np.sin(2 * math.pi * ys / (0.23 * height)))
    river = np.abs(xs - centre) < half
    lx, ly, lr = width * 0.25, height * 0.35, min(width, height) * 0.12
    lake = (xs - lx) ** 2 + (ys - ly) ** 2 < lr * lr
    return river | lake


def header(width, height, bits, palette_entries):
    stride = (width * bits + 31) // 32 * 4
    offset = 14 + 40 + 4 * palette_entries
    image = stride * height
    head = struct.pack("<2sIHHI", b"BM", offset + image, 0, 0, offset)
    head += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image, 2835, 2835,
                        palette_entries, 0)
    return head, stride


def main():
    width, height, bits, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if bits not in (8, 24):
        sys.exit("BITS is 8 or 24")
    rng = np.random.default_rng(7)
    table = None
    if bits == 8:
        # Entry 0 is white land; 1..255 are bluish shades (blue, green, red bytes).
        shades = np.empty((255, 3), dtype=np.uint8)
        shades[:, 0] = rng.integers(150, 250, 255)
        shades[:, 1] = rng.integers(40, 190, 255)
        shades[:, 2] = rng.integers(0, 120, 255)
        table = np.vstack([np.full((1, 3), 255, np.uint8), shades])
    head, stride = header(width, height, bits, 256 if bits == 8 else 0)
    with open(out, "wb") as f:
        f.write(head)
        if table is not None:
            f.write(np.hstack([table, np.zeros((256, 1), np.uint8)]).tobytes())
        # Bottom-up: the last block of rows is written first, each block's rows reversed.
        for y1 in range(height, 0, -BLOCK_ROWS):
            y0 = max(0, y1 - BLOCK_ROWS)
            water = water_mask(width, y0, y1, height)
            rows = np.zeros((y1 - y0, stride), dtype=np.uint8)
            if bits == 24:
                px = np.full((y1 - y0, width, 3), 255, dtype=np.uint8)
                n = int(water.sum())
                noise = np.empty((n, 3), dtype=np.uint8)
                noise[:, 0] = rng.integers(150, 250, n, dtype=np.uint8)
                noise[:, 1] = rng.integers(40, 190, n, dtype=np.uint8)
                noise[:, 2] = rng.integers(0, 120, n, dtype=np.uint8)
                px[water] = noise
                rows[:, : width * 3] = px.reshape(y1 - y0, width * 3)
            else:
                idx = np.zeros((y1 - y0, width), dtype=np.uint8)
                idx[water] = rng.integers(1, 256, int(water.sum()), dtype=np.uint8)
                rows[:, :width] = idx
            f.write(rows[::-1].tobytes())


if __name__ == "__main__":
    main()
