#!/usr/bin/python3
"""The blue-water conversion as a numpy user writes it: read the BMP, turn every pixel whose
colour value (0x00BBGGRR) lies in 0x323200..0xFFFF00 into pure blue, map each distinct colour
to the nearest palette entry (squared RGB distance, lowest index on ties) and write an 8-bit BMP.

usage: numpy_blue_water.py IN PALETTE_MAP.bmp OUT
  IN: an uncompressed bottom-up BMP of 8 or 24 bits; PALETTE_MAP.bmp: an 8-bit BMP whose colour
  table is the palette (any map the batch tool wrote).
"""
import struct
import sys

import numpy as np

LOW, HIGH = 0x323200, 0xFFFF00
BLUE_BGR = (255, 0, 0)


def read_bmp(path):
    data = np.fromfile(path, dtype=np.uint8)
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    used = struct.unpack_from("<I", data, 46)[0] if bits <= 8 else 0
    table = None
    if bits <= 8:
        n = used or (1 << bits)
        table = data[14 + header: 14 + header + 4 * n].reshape(n, 4)[:, :3].copy()
    stride = (width * bits + 31) // 32 * 4
    rows = data[offset: offset + stride * height].reshape(height, stride)[::-1]
    return width, height, bits, table, rows


def colour_value(bgr):
    """0x00BBGGRR for an array of blue, green, red bytes."""
    bgr = bgr.astype(np.uint32)
    return (bgr[..., 0] << 16) | (bgr[..., 1] << 8) | bgr[..., 2]


def nearest(colours_bgr, palette_bgr):
    """Index of the nearest palette entry for each colour; argmin keeps the lowest on ties."""
    d = colours_bgr[:, None, :].astype(np.int32) - palette_bgr[None, :, :].astype(np.int32)
    return np.argmin((d * d).sum(axis=2), axis=1).astype(np.uint8)


def write_map(path, indices, palette_bgr):
    height, width = indices.shape
    stride = (width + 3) // 4 * 4
    rows = np.zeros((height, stride), dtype=np.uint8)
    rows[:, :width] = indices
    offset = 14 + 40 + 1024
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + rows.size, 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, rows.size, 0, 0, 256, 0))
        f.write(np.hstack([palette_bgr, np.zeros((256, 1), np.uint8)]).tobytes())
        f.write(rows[::-1].tobytes())


def main():
    source, palette_map, out = sys.argv[1:4]
    palette = read_bmp(palette_map)[3]
    width, height, bits, table, rows = read_bmp(source)
    if bits == 8:
        # Decide each table entry once: bluish entries become the entry nearest to pure blue.
        v = colour_value(table)
        blue = nearest(np.array([BLUE_BGR], np.uint8), table)[0]
        lut = np.where((v >= LOW) & (v <= HIGH), blue, np.arange(len(table))).astype(np.uint8)
        indices = nearest(table, palette)[lut][rows[:, :width]]
    elif bits == 24:
        px = rows[:, : width * 3].reshape(height, width, 3)
        v = colour_value(px)
        v[(v >= LOW) & (v <= HIGH)] = BLUE_BGR[0] << 16
        distinct, inverse = np.unique(v, return_inverse=True)
        bgr = np.stack([(distinct >> 16) & 255, (distinct >> 8) & 255, distinct & 255], axis=1)
        indices = nearest(bgr, palette)[inverse].reshape(height, width)
    else:
        sys.exit("8 or 24 bits only")
    write_map(out, indices, palette)


if __name__ == "__main__":
    main()
