#!/usr/bin/python3
"""A picture read as a Pillow user reads it: opened and loaded whole.

usage: pillow_load.py IN
"""
import sys

from PIL import Image


def main():
    # Large maps are the point here, not a decompression bomb.
    Image.MAX_IMAGE_PIXELS = None
    Image.open(sys.argv[1]).load()


if __name__ == "__main__":
    main()
