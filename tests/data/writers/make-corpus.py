#!/usr/bin/python3
"""Makes the BMP files of this folder with the writers a map maker meets, once, and writes
MANIFEST.tsv: for each file its writer, the command, the header it got and a hash of the pixels
that the writer's own reader decodes from it.

Not run by the build or the tests. Needs (Debian): imagemagick graphicsmagick python3-pil netpbm
libgd-dev ffmpeg libsdl2-dev python3-gi gir1.2-gdkpixbuf-2.0 qt6-base-dev, and a C and C++
compiler. Run from anywhere: /usr/bin/python3 tests/data/writers/make-corpus.py

The hash is FNV-1a (64 bits) over the decoded pixels as red, green, blue bytes, the top row
first, left to right; the tests compute the same over what our reader decodes. Where our reader
decodes otherwise on purpose, REASONS below says why, and the writer's decoded pixels are kept
beside the file (NAME.rgb: W x H x 3 bytes) so that the tests can check that they differ only
so.
"""
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

import gi
from PIL import Image

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 13, 9
IM = "/usr/bin/convert-im6.q16"

# Files our reader decodes otherwise than the writer's own reader, and why (the rule kept is ours).
LOW_BITS = ("channels of fewer than 8 bits: we scale a channel of n bits as v * 255 / (2^n - 1),"
            " rounded, so its full value is 255; the writer's reader shifts or repeats bits. The"
            " format leaves this open; each channel differs by less than one step of its n bits")
REASONS = {name: LOW_BITS for name in [
    "imagemagick-rgb565.bmp", "imagemagick-rgb555.bmp", "imagemagick-argb4444.bmp",
    "imagemagick-argb1555.bmp", "ffmpeg-rgb565le.bmp", "ffmpeg-rgb555le.bmp",
    "ffmpeg-rgb444le.bmp"]}


def rich():
    """Many colours, the editor's own among them, an odd width so rows are padded."""
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), ((x * 19) & 255, y * 28, (x * y * 7 + 40) & 255, 255))
    for (x, y), c in {(0, 0): (255, 255, 255), (1, 0): (0, 0, 255), (2, 0): (255, 0, 0)}.items():
        im.putpixel((x, y), c + (255,))
    return im


def with_alpha():
    im = rich()
    for y in range(H):
        for x in range(W):
            r, g, b, _ = im.getpixel((x, y))
            im.putpixel((x, y), (r, g, b, [255, 128, 0, 200][(x + y) % 4]))
    return im


def few():
    """Eleven colours: white, water blue, wave red and the eight markers."""
    colours = [(255, 255, 255), (0, 0, 255), (255, 0, 0), (255, 255, 0), (0, 255, 0),
               (0, 255, 255), (255, 0, 255), (128, 128, 128), (164, 154, 255), (0, 119, 28),
               (128, 128, 0)]
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), colours[(x + 2 * y) % len(colours)] + (255,))
    return im


def two():
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), (0, 0, 0, 255) if (x * x + y) % 3 else (255, 255, 255, 255))
    return im


def fnv(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw).stdout


def header(path):
    b = open(path, "rb").read()
    size = struct.unpack_from("<I", b, 14)[0]
    if size == 12:
        bits = struct.unpack_from("<H", b, 24)[0]
        return "core12 %dbpp" % bits
    bits, comp = struct.unpack_from("<HI", b, 28)
    off, sizeimage, used = struct.unpack_from("<I", b, 10)[0], *struct.unpack_from("<I", b, 34), \
        struct.unpack_from("<I", b, 46)[0]
    h = struct.unpack_from("<i", b, 22)[0]
    return "info%d %dbpp comp%d used%d off%d sizeimage%d%s" % (
        size, bits, comp, used, off, sizeimage, " top-down" if h < 0 else "")


def raw_rgb(out):
    """'W H\\n' then RGB bytes, as the helpers print."""
    line, rest = out.split(b"\n", 1)
    w, h = map(int, line.split())
    return w, h, rest[: w * h * 3]


def ppm(data):
    """A binary PPM's size and pixels."""
    parts, i = [], 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[i + 1: i + 1 + w * h * 3]


def readers(tools):
    def magick(path):
        return W, H, run([IM, path, "-depth", "8", "rgb:-"])

    def gm(path):
        return W, H, run(["gm", "convert", path, "-depth", "8", "rgb:-"])

    def pillow(path):
        im = Image.open(path)
        im.load()
        return im.size[0], im.size[1], im.convert("RGB").tobytes()

    def netpbm(path):
        return ppm(run(f"bmptopnm {shlex.quote(path)} | ppmtoppm", shell=True))

    def ffmpeg(path):
        return W, H, run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"])

    def gdk(path):
        pb = GdkPixbuf.Pixbuf.new_from_file(path)
        px, n, stride = pb.get_pixels(), pb.get_n_channels(), pb.get_rowstride()
        out = bytearray()
        for y in range(pb.get_height()):
            for x in range(pb.get_width()):
                out += px[y * stride + x * n: y * stride + x * n + 3]
        return pb.get_width(), pb.get_height(), bytes(out)

    return {
        "ImageMagick": magick, "GraphicsMagick": gm, "Pillow": pillow, "netpbm": netpbm,
        "ffmpeg": ffmpeg, "GdkPixbuf": gdk,
        "SDL": lambda p: raw_rgb(run([tools["sdl"], "load", p])),
        "libgd": lambda p: raw_rgb(run([tools["gd"], "load", p])),
        "Qt": lambda p: raw_rgb(run([tools["qt"], "load", p], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))),
    }


def build_tools(tmp):
    src = os.path.join(HERE, "helpers")
    tools = {"sdl": os.path.join(tmp, "sdl_bmp"), "gd": os.path.join(tmp, "gd_bmp"),
             "qt": os.path.join(tmp, "qt_bmp")}
    run(f"cc -O1 -o {tools['sdl']} {src}/sdl_bmp.c $(pkg-config --cflags --libs sdl2)", shell=True)
    run(f"cc -O1 -o {tools['gd']} {src}/gd_bmp.c -lgd", shell=True)
    run(f"c++ -O1 -fPIC -std=c++17 -o {tools['qt']} {src}/qt_bmp.cpp "
        f"$(pkg-config --cflags --libs Qt6Gui)", shell=True)
    return tools


def main():
    tmp = tempfile.mkdtemp(prefix="corpus-")
    tools = build_tools(tmp)
    src = {}
    for name, im in {"rich": rich(), "alpha": with_alpha(), "few": few(), "two": two()}.items():
        im.save(os.path.join(tmp, name + ".png"))
        im.convert("RGB").save(os.path.join(tmp, name + ".ppm"))
        open(os.path.join(tmp, name + ".rgb"), "wb").write(im.convert("RGB").tobytes())
        open(os.path.join(tmp, name + ".rgba"), "wb").write(im.tobytes())
        src[name] = im
    T = lambda name, ext: os.path.join(tmp, name + "." + ext)  # noqa: E731

    def index8(name):
        p = src[name].convert("RGB").quantize(256)
        pal = (p.getpalette() + [0] * 768)[:768]
        path = T(name, "idx")
        open(path, "wb").write(bytes(pal) + p.tobytes())
        return path

    jobs = []  # (file, writer, command as a list or a callable with its shown text)

    def im(name, source, *args):
        jobs.append((f"imagemagick-{name}.bmp", "ImageMagick",
                     [IM, T(source, "png" if source == "alpha" else "ppm"), *args[:-1], args[-1] + "{out}"]))

    im("bmp3-24", "rich", "-type", "TrueColor", "BMP3:")
    im("bmp4-24", "rich", "-type", "TrueColor", "BMP:")
    im("bmp4-32-alpha", "alpha", "BMP:")
    im("bmp3-32-alpha", "alpha", "BMP3:")
    im("bmp2-os2-8", "few", "-type", "Palette", "BMP2:")
    im("bmp2-os2-24", "rich", "-type", "TrueColor", "BMP2:")
    im("pal8", "rich", "-type", "Palette", "-compress", "None", "BMP3:")
    im("pal4", "few", "-type", "Palette", "BMP3:")
    im("pal1", "two", "-type", "Bilevel", "BMP3:")
    im("grey8", "rich", "-colorspace", "Gray", "-type", "Grayscale", "BMP3:")
    im("rle8", "few", "-type", "Palette", "-compress", "RLE", "BMP3:")
    im("rle8-rich", "rich", "-type", "Palette", "-compress", "RLE", "BMP3:")
    im("rgb565", "rich", "-define", "bmp:subtype=RGB565", "BMP:")
    im("rgb555", "rich", "-define", "bmp:subtype=RGB555", "BMP:")
    im("argb4444", "alpha", "-define", "bmp:subtype=ARGB4444", "BMP:")
    im("argb1555", "alpha", "-define", "bmp:subtype=ARGB1555", "BMP:")

    def gm(name, source, *args):
        jobs.append((f"graphicsmagick-{name}.bmp", "GraphicsMagick",
                     ["gm", "convert", T(source, "png" if source == "alpha" else "ppm"), *args[:-1], args[-1] + "{out}"]))

    gm("bmp-24", "rich", "-type", "TrueColor", "BMP:")
    gm("bmp-32-alpha", "alpha", "BMP:")
    gm("bmp3-24", "rich", "-type", "TrueColor", "BMP3:")
    gm("bmp2-os2", "few", "-type", "Palette", "BMP2:")
    gm("pal8", "rich", "-type", "Palette", "BMP3:")
    gm("pal4", "few", "-type", "Palette", "BMP3:")
    gm("pal1", "two", "-monochrome", "BMP3:")
    gm("rle8", "few", "-type", "Palette", "-compress", "RLE", "BMP3:")

    for mode, source in [("1", "two"), ("L", "rich"), ("P", "rich"), ("RGB", "rich"),
                         ("RGBA", "alpha")]:
        def save(out, mode=mode, source=source):
            im_ = Image.open(T(source, "png"))
            im_ = im_.convert("RGB").quantize(256) if mode == "P" else im_.convert(mode)
            im_.save(out, "BMP")
        jobs.append((f"pillow-{mode.lower()}.bmp", "Pillow",
                     (save, f"Image.open(source).convert({mode!r}).save(out, 'BMP')")))

    for form in ["windows", "os2"]:
        for bpp, source in [(1, "two"), (4, "few"), (8, "few"), (24, "rich")]:
            jobs.append((f"netpbm-{form}-{bpp}.bmp", "netpbm",
                         f"ppmtobmp -{form} -bpp {bpp} {T(source, 'ppm')} > {{out}}"))

    for kind, comp, source in [("truecolor", 0, "rich"), ("palette", 0, "rich"),
                               ("palette", 1, "few"), ("palette", 1, "rich")]:
        suffix = f"{kind}{'-rle' if comp else ''}{'-' + source if comp else ''}"
        jobs.append((f"libgd-{suffix}.bmp", "libgd",
                     [tools["gd"], "save", T(source, "png"), "{out}", kind, str(comp)]))

    for fmt, source in [("bgr24", "rich"), ("bgra", "alpha"), ("rgb565le", "rich"),
                        ("rgb555le", "rich"), ("rgb444le", "rich"), ("pal8", "rich"),
                        ("gray", "rich"), ("monob", "two"), ("rgb8", "rich"), ("bgr8", "rich"),
                        ("rgb4_byte", "rich"), ("bgr4_byte", "rich")]:
        jobs.append((f"ffmpeg-{fmt}.bmp", "ffmpeg",
                     ["ffmpeg", "-v", "error", "-i", T(source, "png"), "-pix_fmt", fmt, "-y",
                      "{out}"]))

    for fmt, source, path in [("rgb24", "rich", T("rich", "rgb")),
                              ("rgba32", "alpha", T("alpha", "rgba")),
                              ("index8", "rich", None)]:
        jobs.append((f"sdl-{fmt}.bmp", "SDL",
                     [tools["sdl"], "save", str(W), str(H), fmt, path or index8(source),
                      "{out}"]))

    for alpha, source in [(False, "rich"), (True, "alpha")]:
        def save(out, alpha=alpha, source=source):
            data = open(T(source, "rgba" if alpha else "rgb"), "rb").read()
            pb = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(data), GdkPixbuf.Colorspace.RGB,
                                                 alpha, 8, W, H, W * (4 if alpha else 3))
            pb.savev(out, "bmp", [], [])
        jobs.append((f"gdkpixbuf-{'rgba' if alpha else 'rgb'}.bmp", "GdkPixbuf",
                     (save, f"Pixbuf.new_from_bytes(<{source}>, has_alpha={alpha}).savev(out, 'bmp')")))

    for fmt, source in [("rgb32", "rich"), ("argb32", "alpha"), ("indexed8", "rich"),
                        ("mono", "two"), ("rgb16", "rich"), ("rgb888", "rich")]:
        jobs.append((f"qt-{fmt}.bmp", "Qt",
                     [tools["qt"], "save", str(W), str(H), fmt, T(source, "rgba"), "{out}"]))

    read = readers(tools)
    rows = []
    for name, writer, cmd in jobs:
        out = os.path.join(HERE, name)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        try:
            if isinstance(cmd, tuple):
                cmd[0](out)
                shown = cmd[1]
            elif isinstance(cmd, str):
                run(cmd.format(out=shlex.quote(out)), shell=True, env=env)
                shown = cmd.format(out=name)
            else:
                run([c.format(out=out) for c in cmd], env=env)
                shown = " ".join(shlex.quote(c.format(out=name)) for c in cmd)
        except subprocess.CalledProcessError as e:
            print(f"skip {name}: {e.stderr.decode(errors='replace').strip()}", file=sys.stderr)
            continue
        shown = shown.replace(tmp + "/", "").replace(tmp, "")
        w, h, pixels = read[writer](out)
        rows.append((name, writer, f"{w}x{h}", fnv(pixels), header(out), shown,
                     REASONS.get(name, "same")))
        if name in REASONS:
            open(os.path.join(HERE, name[:-4] + ".rgb"), "wb").write(pixels)
        print(name, header(out), os.path.getsize(out))

    with open(os.path.join(HERE, "MANIFEST.tsv"), "w") as f:
        f.write("# Made by make-corpus.py (see there); the hash is the writer's own reader's.\n")
        f.write("# file\twriter\tsize\treader-hash\theader\tcommand\tour-reader\n")
        for r in rows:
            f.write("\t".join(r) + "\n")
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
