/* Saves raw pixels as a BMP with SDL2, or loads a BMP with SDL2 and prints its pixels as RGB.
   save W H rgb24|rgba32|index8 IN OUT   (index8: IN holds 256 RGB entries, then the indices)
   load FILE                             (prints W H, a newline, then W*H*3 bytes) */
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char* slurp(const char* path, long* n) {
    FILE* f = fopen(path, "rb");
    if (!f)
        exit(3);
    fseek(f, 0, SEEK_END);
    *n = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* b = malloc(*n);
    if (fread(b, 1, *n, f) != (size_t)*n)
        exit(3);
    fclose(f);
    return b;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "load") == 0) {
        SDL_Surface* s = SDL_LoadBMP(argv[2]);
        if (!s) {
            fprintf(stderr, "%s\n", SDL_GetError());
            return 1;
        }
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
        printf("%d %d\n", c->w, c->h);
        for (int y = 0; y < c->h; ++y)
            fwrite((unsigned char*)c->pixels + y * c->pitch, 1, c->w * 3, stdout);
        return 0;
    }
    if (argc != 7 || strcmp(argv[1], "save") != 0)
        return 2;
    int w = atoi(argv[2]), h = atoi(argv[3]);
    long n;
    unsigned char* in = slurp(argv[5], &n);
    SDL_Surface* s;
    if (strcmp(argv[4], "rgb24") == 0) {
        s = SDL_CreateRGBSurfaceWithFormatFrom(in, w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    } else if (strcmp(argv[4], "rgba32") == 0) {
        s = SDL_CreateRGBSurfaceWithFormatFrom(in, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    } else {
        s = SDL_CreateRGBSurfaceWithFormatFrom(in + 768, w, h, 8, w, SDL_PIXELFORMAT_INDEX8);
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) {
            colors[i].r = in[3 * i];
            colors[i].g = in[3 * i + 1];
            colors[i].b = in[3 * i + 2];
            colors[i].a = 255;
        }
        SDL_SetPaletteColors(s->format->palette, colors, 0, 256);
    }
    if (!s || SDL_SaveBMP(s, argv[6]) != 0) {
        fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    return 0;
}
