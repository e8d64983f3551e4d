// label_cache.cpp -- help labels pre-drawn into colour-keyed surfaces.
//
// A label is the shadow string (black on white, one pixel down and right)
// and then the text (white on black) over it. Both are drawn into a scratch
// surface of the screen's format twice, over two different fills: a pixel
// that comes out the same both times is one the glyphs wrote, any other is
// background. The written pixels are copied into a surface of their
// bounding box over a key colour none of them has, so one keyed blit puts
// back exactly what the glyph blits would have written.
#include "label_cache.h"

#include <SDL.h>
#include <cstring>

#include "../sdl/SFont.h"
#include "framebuffer.h"

namespace {

// Every label text the frame draws.
const char* const label_texts[] = {
    "Tumbix",     "Player",        "Spit",    "Acceleration",  "Weight",
    "Thief",      "Goodie",        "Thief toolkit", "Black hole", "BBALL!",
    "APPLEPOLISHER", "Inspector", "Magnetic hole", "Lunatic",
    "Help - press 'H' to disable",
};
constexpr int LABELS = (int)(sizeof label_texts / sizeof label_texts[0]);

struct CachedLabel {
    SDL_Surface* surface;  // null: drawn glyph by glyph
    int dx, dy;            // top-left corner relative to the pen
    int last_pen;          // furthest pen offset put_string tests against the width
};
CachedLabel cache[LABELS];

// put_string stops at a pen beyond the destination's width; margin
// room on the scratch keeps that from ever happening there, and a glyph
// reaching the scratch's border means the label does not fit it.
constexpr int MARGIN = 32;
constexpr int MAX_SIDE = 1024;

Uint32 read_px(const SDL_Surface* s, int x, int y)
{
    const Uint8* row = (const Uint8*)s->pixels + y * s->pitch;
    return s->format->BytesPerPixel == 2 ? ((const Uint16*)row)[x] : ((const Uint32*)row)[x];
}

void write_px(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* row = (Uint8*)s->pixels + y * s->pitch;
    if (s->format->BytesPerPixel == 2)
        ((Uint16*)row)[x] = (Uint16)v;
    else
        ((Uint32*)row)[x] = v;
}

SDL_Surface* like_screen(int w, int h)
{
    const SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask,
                                f->Bmask, f->Amask);
}

void draw_both(SDL_Surface* dst, Uint32 fill, int x, int y, const char* text)
{
    SDL_FillRect(dst, nullptr, fill);
    put_string(dst, font_black_on_white, x + 1, y + 1, text);
    put_string(dst, font_white_on_black, x, y, text);
}

bool build_one(CachedLabel& c, const char* text)
{
    const int len = (int)strlen(text);
    const int adv_main = text_advance(font_white_on_black, text);
    const int adv_shadow = text_advance(font_black_on_white, text);
    c.last_pen = (adv_main > adv_shadow + 1 ? adv_main : adv_shadow + 1);
    int h = font_white_on_black->surface->h;
    if (font_black_on_white->surface->h > h)
        h = font_black_on_white->surface->h;
    const int w = 2 * MARGIN + c.last_pen + 16 * (len + 1);
    const int sh = 2 * MARGIN + h + 1;
    if (w > MAX_SIDE || sh > MAX_SIDE)
        return false;

    SDL_Surface* a = like_screen(w, sh);
    SDL_Surface* b = like_screen(w, sh);
    bool ok = a && b;
    const Uint32 fill_a = 0, fill_b = 0xffffffffu >> (32 - screen->format->BitsPerPixel);
    int x0 = w, y0 = sh, x1 = -1, y1 = -1;
    if (ok) {
        draw_both(a, fill_a, MARGIN, MARGIN, text);
        draw_both(b, fill_b, MARGIN, MARGIN, text);
        SDL_LockSurface(a);
        SDL_LockSurface(b);
        for (int y = 0; y < sh && ok; y++)
            for (int x = 0; x < w; x++) {
                Uint32 va = read_px(a, x, y), vb = read_px(b, x, y);
                if (va != vb) {
                    // Blending would make a written pixel depend on what
                    // lay under it: no single surface could stand for it.
                    if (va != fill_a || vb != fill_b)
                        ok = false;
                    continue;
                }
                if (x == 0 || y == 0 || x == w - 1 || y == sh - 1)
                    ok = false;
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    }

    SDL_Surface* out = nullptr;
    if (ok && x1 >= 0) {
        // The key: the smallest value none of the written pixels has.
        Uint32 key = 0;
        for (bool clash = true; clash;) {
            clash = false;
            for (int y = y0; y <= y1 && !clash; y++)
                for (int x = x0; x <= x1 && !clash; x++)
                    if (read_px(a, x, y) == read_px(b, x, y) && read_px(a, x, y) == key)
                        clash = true;
            if (clash)
                key++;
        }
        out = like_screen(x1 - x0 + 1, y1 - y0 + 1);
        if (out) {
            SDL_LockSurface(out);
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    Uint32 v = read_px(a, x, y);
                    write_px(out, x - x0, y - y0, v == read_px(b, x, y) ? v : key);
                }
            SDL_UnlockSurface(out);
            SDL_SetColorKey(out, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
            c.dx = x0 - MARGIN;
            c.dy = y0 - MARGIN;
        }
    }
    if (a)
        SDL_UnlockSurface(a);
    if (b)
        SDL_UnlockSurface(b);
    // The first keyed blit encodes the runs: done here, not in a frame.
    if (out)
        SDL_BlitSurface(out, nullptr, a, nullptr);
    if (a)
        SDL_FreeSurface(a);
    if (b)
        SDL_FreeSurface(b);
    c.surface = out;
    return out != nullptr;
}

}  // namespace

void label_cache_build()
{
    label_cache_free();
    if (!screen || !font_white_on_black || !font_black_on_white ||
        !font_white_on_black->surface || !font_black_on_white->surface)
        return;
    const int bpp = screen->format->BytesPerPixel;
    if (bpp != 2 && bpp != 4)
        return;
    for (int i = 0; i < LABELS; i++)
        build_one(cache[i], label_texts[i]);
}

void label_cache_free()
{
    for (CachedLabel& c : cache) {
        if (c.surface)
            SDL_FreeSurface(c.surface);
        c = CachedLabel{};
    }
}

int label_cache_draw(const char* text, int x, int y)
{
    for (int i = 0; i < LABELS; i++) {
        const char* t = label_texts[i];
        if (t[0] != text[0] || strcmp(t, text) != 0)
            continue;
        const CachedLabel& c = cache[i];
        // Where put_string would stop early at the screen's right edge, the
        // glyph path draws less than the whole label.
        if (!c.surface || !screen || x + c.last_pen > screen->w)
            return 0;
        SDL_Rect at;
        at.x = (Sint16)(x + c.dx);
        at.y = (Sint16)(y + c.dy);
        SDL_BlitSurface(c.surface, nullptr, screen, &at);
        return 1;
    }
    return 0;
}
