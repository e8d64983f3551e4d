// fuzz_font.cpp -- libFuzzer target: font_init on arbitrary images and
// marker rows, then put_string of arbitrary texts at arbitrary pens onto a
// screen-sized surface.
//
// Input layout: [depth] [width lo] [width hi] [height] [pen x lo] [pen x hi]
// [pen y] [text length], then one bit per pixel of the marker row (1 =
// magenta), then the pixel bytes of rows 1.., then the text. Missing bytes
// read as zero.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl/SFont.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

SDL_Surface* target = nullptr;

SDL_Surface* make_image(int depth, int w, int h)
{
    switch (depth) {
    case 0:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    case 1:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xf800, 0x07e0, 0x001f, 0);
    case 2:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xff0000, 0x00ff00, 0x0000ff, 0);
    default:
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000, 0x0000ff00,
                                    0x000000ff, 0);
    }
}

void put_pixel(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* p = (Uint8*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: *p = (Uint8)v; break;
    case 2: *(Uint16*)p = (Uint16)v; break;
    case 3: p[0] = (Uint8)v; p[1] = (Uint8)(v >> 8); p[2] = (Uint8)(v >> 16); break;
    default: *(Uint32*)p = v; break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The game's screen: 320 x 240, 16 bits.
    target = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xf800, 0x07e0, 0x001f, 0);
    if (!target)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    int depth = r.byte() % 4;
    int w = r.byte();
    w |= (r.byte() & 3) << 8;  // 0 .. 1023: up to 512 marker runs and more
    int h = r.byte() % 24 + 1;
    int pen_x = (int16_t)(r.byte() | r.byte() << 8);
    int pen_y = (int8_t)r.byte() * 2;
    int text_len = r.byte();

    SDL_Surface* image = make_image(depth, w, h);
    if (!image)
        return 0;
    SDL_LockSurface(image);
    Uint32 marker = SDL_MapRGB(image->format, 255, 0, 255);
    for (int x = 0; x < w; x += 8) {
        uint8_t bits = r.byte();
        for (int k = 0; k < 8 && x + k < w; k++)
            put_pixel(image, x + k, 0, (bits >> k) & 1 ? marker : (Uint32)r.byte() << 3);
    }
    const int bpp = image->format->BytesPerPixel;
    for (int y = 1; y < h; y++)
        for (int x = 0; x < w; x++) {
            Uint32 v = 0;
            for (int b = 0; b < bpp; b++)
                v |= (Uint32)r.byte() << (8 * b);
            put_pixel(image, x, y, v);
        }
    SDL_UnlockSurface(image);

    char text[256];
    int n = 0;
    while (n < text_len && n < (int)sizeof text - 1 && r.at < r.size)
        text[n++] = (char)r.byte();
    text[n] = '\0';

    BitmapFont* font = font_init(image);
    if (!font)
        abort();
    put_string(target, font, pen_x, pen_y, text);
    put_string(target, font, 160 - 4 * n, 106, text);  // where the game centres
    put_string(target, font, pen_x, pen_y, nullptr);
    font_free(font);
    return 0;
}
