// SFont.cpp -- the bitmap font of all flat screen text.
//
// A font image is an ordinary bitmap whose row 0 carries magenta marker
// runs; the glyph of character c (from '!' up, in code order) lies between
// run c - 32 and run c - 31. font_init scans that row once and keeps the
// run boundaries; put_string blits one cell per character, from the middle
// of the run before the glyph to the middle of the run after it.
//
// The scan stores at most 256 runs and remembers how many boundaries it
// stored, so a broken or hostile image can neither overrun char_pos nor
// make put_string read entries the scan never set: such characters draw
// nothing and advance like the space.
#include "SFont.h"

#include <cstdio>
#include <cstdlib>
#include <new>

BitmapFont* font_white_on_black = nullptr;
BitmapFont* font_black_on_white = nullptr;

static const int max_entries = (int)(sizeof(((BitmapFont*)nullptr)->char_pos) / sizeof(int));

[[noreturn]] static void range_failure(const char* text)
{
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    abort();
}

Uint32 GetPixel(SDL_Surface* surface, int x, int y)
{
    if (!(x >= 0))
        range_failure("X>=0");
    if (!(x < surface->w))
        range_failure("X<Surface->w");
    // The rows are checked as well: a read outside the image would be a
    // read outside its memory.
    if (!(y >= 0))
        range_failure("Y>=0");
    if (!(y < surface->h))
        range_failure("Y<Surface->h");

    const SDL_PixelFormat* f = surface->format;
    const Uint8* p = (const Uint8*)surface->pixels + y * surface->pitch + x * f->BytesPerPixel;
    switch (f->BytesPerPixel) {
    case 1:
        return *p;
    case 2:
        return *(const Uint16*)p;
    case 3:
        return SDL_MapRGB(surface->format, p[f->Rshift / 8], p[f->Gshift / 8], p[f->Bshift / 8]);
    case 4:
        return *(const Uint32*)p;
    }
    return (Uint32)-1;
}

BitmapFont* font_init(SDL_Surface* surface)
{
    if (!surface)
        return nullptr;

    BitmapFont* font = new (std::nothrow) BitmapFont();
    if (!font)
        return nullptr;
    font->surface = surface;

    SDL_LockSurface(surface);
    Uint32 marker = SDL_MapRGB(surface->format, 255, 0, 255);

    int i = 0, j = 0;
    int w = surface->pixels ? surface->w : 0;
    while (i < w) {
        if (GetPixel(surface, i, 0) != marker) {
            i++;
            continue;
        }
        int start = i;
        while (i < w && GetPixel(surface, i, 0) == marker)
            i++;
        if (j + 1 < max_entries) {
            font->char_pos[j] = start;
            font->char_pos[j + 1] = i;
            j += 2;
        }
        i++;
    }
    font->filled = j;
    font->max_pos = i - 1;

    Uint32 key = 0;
    if (w > 0 && surface->h > 0)
        key = GetPixel(surface, 0, surface->h - 1);

    SDL_UnlockSurface(surface);
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
    return font;
}

void font_free(BitmapFont* font)
{
    if (!font)
        return;
    if (font->surface)
        SDL_FreeSurface(font->surface);
    delete font;
}

// Width of the space: the gap between the first two marker runs, which is
// the width of the '!' cell.
static int space_advance(const BitmapFont* font)
{
    return font->filled >= 3 ? font->char_pos[2] - font->char_pos[1] : 0;
}

// Left edge of a glyph cell: the pen less half the marker run before the
// glyph, truncated toward zero, as x - run * 0.5f in float would give.
// While both are below 2^22 the float result is exact, and (2x - run) / 2
// is that value in integers: no float arithmetic, which an FPU-less
// handheld pays for with library calls. A pen further out (only a hostile
// caller's) keeps the float form, rounding and all.
static inline int cell_left(int x, int run)
{
    const int exact = 1 << 22;
    if (x > -exact && x < exact && run >= 0 && run < exact)
        return (2 * x - run) / 2;
    float left = (float)x - (float)run * 0.5f;
    if (left < -2147483648.0f)  // keep the truncation defined for any pen
        left = -2147483648.0f;
    return (int)left;
}

void put_string(SDL_Surface* dst, BitmapFont* font, int x, int y, const char* text)
{
    if (!text || !*text || !dst || !font || !font->surface)
        return;

    const int* cp = font->char_pos;
    SDL_Rect src, dest;
    src.y = 1;
    src.h = (Uint16)(font->surface->h > 0 ? font->surface->h - 1 : 0);
    dest.y = (Sint16)y;

    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (x > dst->w)
            break;
        int c = *p;
        int ofs = 2 * c - 65;
        if (c <= 32 || ofs > font->max_pos || ofs + 2 >= font->filled) {
            x += space_advance(font);
            continue;
        }
        src.x = (Sint16)((cp[ofs - 1] + cp[ofs]) / 2);
        src.w = (Uint16)((cp[ofs + 1] + cp[ofs + 2]) / 2 - src.x);
        dest.x = (Sint16)cell_left(x, cp[ofs] - cp[ofs - 1]);
        dest.w = src.w;
        dest.h = src.h;
        SDL_Rect s = src;
        SDL_BlitSurface(font->surface, &s, dst, &dest);
        dest.y = (Sint16)y;
        x += cp[ofs + 1] - cp[ofs];
    }
}

int text_advance(const BitmapFont* font, const char* text)
{
    if (!text || !font || !font->surface)
        return 0;
    const int* cp = font->char_pos;
    int x = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        int c = *p;
        int ofs = 2 * c - 65;
        if (c <= 32 || ofs > font->max_pos || ofs + 2 >= font->filled)
            x += space_advance(font);
        else
            x += cp[ofs + 1] - cp[ofs];
    }
    return x;
}
