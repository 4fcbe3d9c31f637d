#!/usr/bin/python3
"""The map conversion as a Pillow user writes it: every pixel to the nearest colour of a fixed
palette, no dithering, saved as an 8-bit BMP, or, when OUT ends in .png, as an indexed PNG at
zlib level 6 (tidemoor-map's level for the PNG map).

usage: pillow_map.py IN PALETTE.png OUT    (PALETTE.png: the palette's colours as pixels)
"""
import sys

from PIL import Image


def main():
    source, palette_png, out = sys.argv[1:4]
    # Large maps are the point here, not a decompression bomb.
    Image.MAX_IMAGE_PIXELS = None
    colours = list(Image.open(palette_png).convert("RGB").getdata())
    palette = Image.new("P", (1, 1))
    palette.putpalette([c for rgb in colours for c in rgb])
    picture = Image.open(source)
    if picture.mode != "RGB":
        picture = picture.convert("RGB")
    mapped = picture.quantize(palette=palette, dither=Image.Dither.NONE)
    if out.endswith(".png"):
        mapped.save(out, "PNG", compress_level=6)
    else:
        mapped.save(out, "BMP")


if __name__ == "__main__":
    main()
