/* Saves a PNG as a BMP with libgd, or loads a BMP with libgd and prints its pixels as RGB.
   save IN.png OUT.bmp truecolor|palette COMPRESSION
   load FILE   (prints W H, a newline, then W*H*3 bytes) */
#include <gd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "load") == 0) {
        FILE* f = fopen(argv[2], "rb");
        gdImagePtr im = f ? gdImageCreateFromBmp(f) : NULL;
        if (!im)
            return 1;
        int w = gdImageSX(im), h = gdImageSY(im);
        printf("%d %d\n", w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int c = gdImageGetPixel(im, x, y);
                putchar(gdImageRed(im, c));
                putchar(gdImageGreen(im, c));
                putchar(gdImageBlue(im, c));
            }
        return 0;
    }
    if (argc != 6 || strcmp(argv[1], "save") != 0)
        return 2;
    FILE* in = fopen(argv[2], "rb");
    gdImagePtr im = in ? gdImageCreateFromPng(in) : NULL;
    if (!im)
        return 1;
    if (strcmp(argv[4], "palette") == 0 && gdImageTrueColor(im))
        gdImageTrueColorToPalette(im, 0, 256);
    else if (strcmp(argv[4], "truecolor") == 0 && !gdImageTrueColor(im))
        gdImagePaletteToTrueColor(im);
    FILE* out = fopen(argv[3], "wb");
    gdImageBmp(im, out, atoi(argv[5]));
    return fclose(out) != 0;
}
