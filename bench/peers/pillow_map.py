#!/usr/bin/python3
"""The map conversion as a Pillow user writes it: every pixel to the nearest colour of a fixed
palette, no dithering, saved as an 8-bit BMP.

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
    picture.quantize(palette=palette, dither=Image.Dither.NONE).save(out, "BMP")


if __name__ == "__main__":
    main()
