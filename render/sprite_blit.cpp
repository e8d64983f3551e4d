// sprite_blit.cpp -- the sprites' drawing: each sprite's opaque runs,
// taken once at its first blit, copied straight into the screen.
//
// A frame draws up to 255 sprites of 36 to 1024 pixels. SDL's keyed blit
// tests every pixel of every sprite against the key and spends as much
// again on its clipping and dispatch; the runs of pixels that are not the
// key are the same for the whole game (no sprite is drawn into after
// create_bitmap), so they are found once and each blit copies only them.
// The screen gets exactly the pixels SDL's keyed blit would give, clipped
// the same way; a sprite or screen this does not cover (another pixel
// size or format, alpha, a surface made later) goes through SDL as before.
#include "sprite_blit.h"

#include <cstring>

#include "framebuffer.h"

namespace {

struct Run {
    int16_t y, x, n;     // row, first column, pixels
    uint16_t pixel_at;   // its first pixel in run_pixels
};

enum RunsState : int16_t { RUNS_PENDING, RUNS_TAKEN, RUNS_REFUSED };

struct SpriteRuns {
    SDL_Surface* sprite;  // null: a free entry
    int16_t w, h;
    uint16_t first_run, runs;
    RunsState state;  // runs are taken at the first blit; refused: SDL draws it
};

constexpr int MAX_RUN_SPRITES = 64;  // a power of two: the entries are found by hash
constexpr int MAX_RUNS = 1024;
constexpr int MAX_RUN_PIXELS = 8192;

struct SpriteRunTable {
    SpriteRuns sprites[MAX_RUN_SPRITES];
    Run runs[MAX_RUNS];
    uint16_t pixels[MAX_RUN_PIXELS];
    int run_count, pixel_count;
    // The pixel format every entry was taken in; a screen in another one
    // is drawn on through SDL.
    Uint32 rmask, gmask, bmask;
};
SpriteRunTable table;

inline unsigned slot_of(const SDL_Surface* s)
{
    uintptr_t p = (uintptr_t)s;
    return (unsigned)((p >> 4) ^ (p >> 10)) & (MAX_RUN_SPRITES - 1);
}

SpriteRuns* find(const SDL_Surface* s)
{
    for (unsigned k = 0, i = slot_of(s); k < MAX_RUN_SPRITES; k++, i = (i + 1) & (MAX_RUN_SPRITES - 1)) {
        SpriteRuns& e = table.sprites[i];
        if (e.sprite == s)
            return &e;
        if (!e.sprite)
            return nullptr;
    }
    return nullptr;
}

// The colour key and alpha: fields of the surface under SDL 1.2, calls
// under SDL2 (the browser build's surfaces are SDL2's own).
bool colour_key_of(SDL_Surface* s, Uint32* key)
{
#if SDL_MAJOR_VERSION >= 2
    return SDL_GetColorKey(s, key) == 0;
#else
    *key = s->format->colorkey;
    return (s->flags & SDL_SRCCOLORKEY) != 0;
#endif
}

bool blends(SDL_Surface* s)
{
#if SDL_MAJOR_VERSION >= 2
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 alpha = 255;
    SDL_GetSurfaceBlendMode(s, &mode);
    SDL_GetSurfaceAlphaMod(s, &alpha);
    return mode != SDL_BLENDMODE_NONE || alpha != 255;
#else
    return (s->flags & SDL_SRCALPHA) != 0;
#endif
}

bool same_format(const SDL_PixelFormat* f)
{
    return f->BytesPerPixel == 2 && f->Rmask == table.rmask && f->Gmask == table.gmask &&
           f->Bmask == table.bmask;
}

}  // namespace

void sprite_runs_clear()
{
    // The runs and pixels past the counts are never read: only the entries
    // and the counts need clearing.
    for (SpriteRuns& e : table.sprites)
        e = {};
    table.run_count = 0;
    table.pixel_count = 0;
}

bool sprite_runs_add(SDL_Surface* s)
{
    if (!s || find(s))
        return false;
    unsigned i = slot_of(s);
    int probes = 0;
    while (table.sprites[i].sprite) {
        if (++probes == MAX_RUN_SPRITES)
            return false;
        i = (i + 1) & (MAX_RUN_SPRITES - 1);
    }
    table.sprites[i] = {s, 0, 0, 0, 0, RUNS_PENDING};
    return true;
}

namespace {

// The sprite's runs of pixels that are not its key, with their pixels;
// refused when it is not a plain 16-bit surface of the first one's format
// no wider than 64 pixels, or the table is full.
void take_runs(SpriteRuns& e)
{
    SDL_Surface* s = e.sprite;
    e.state = RUNS_REFUSED;
    if (!s->pixels || s->format->BytesPerPixel != 2 || blends(s) || s->w > 64 || s->h > 256)
        return;
    if (table.run_count == 0 && table.pixel_count == 0) {
        table.rmask = s->format->Rmask;
        table.gmask = s->format->Gmask;
        table.bmask = s->format->Bmask;
    } else if (!same_format(s->format)) {
        return;
    }
    // Without a key every pixel is drawn: no pixel value matches 0x10000.
    Uint32 key = 0;
    key = colour_key_of(s, &key) ? (key & 0xFFFF) : 0x10000;
    const int first_run = table.run_count, first_pixel = table.pixel_count;
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    bool fits = true;
    for (int y = 0; y < s->h && fits; y++) {
        const Uint16* row = (const Uint16*)((const Uint8*)s->pixels + y * s->pitch);
        // The row's drawn pixels as bits, found without a branch a pixel;
        // then each run from its first and last bit.
        uint64_t drawn = 0;
        for (int x = 0; x < s->w; x++)
            drawn |= (uint64_t)(row[x] != key) << x;
        while (drawn) {
            const int x = __builtin_ctzll(drawn);
            const uint64_t from_x = drawn >> x;
            const int n = (~from_x == 0) ? 64 - x : __builtin_ctzll(~from_x);
            if (table.run_count == MAX_RUNS || table.pixel_count + n > MAX_RUN_PIXELS) {
                fits = false;
                break;
            }
            Run& r = table.runs[table.run_count++];
            r = {(int16_t)y, (int16_t)x, (int16_t)n, (uint16_t)table.pixel_count};
            memcpy(table.pixels + table.pixel_count, row + x, (size_t)n * 2);
            table.pixel_count += n;
            drawn = x + n >= 64 ? 0 : drawn & ~(((uint64_t)1 << (x + n)) - 1);
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (!fits) {
        // Too many for the table: this one stays SDL's to draw.
        table.run_count = first_run;
        table.pixel_count = first_pixel;
        return;
    }
    e = {s, (int16_t)s->w, (int16_t)s->h, (uint16_t)first_run, (uint16_t)(table.run_count - first_run),
         RUNS_TAKEN};
}

}  // namespace

void blit_sprite(SDL_Surface* sprite, int x, int y)
{
    if (!sprite || !screen)
        return;
    // SDL's rectangle holds 16-bit coordinates.
    const int dx = (Sint16)x, dy = (Sint16)y;
    SpriteRuns* e = find(sprite);
    if (e && e->state == RUNS_PENDING)
        take_runs(*e);
    if (!e || e->state != RUNS_TAKEN || !same_format(screen->format)) {
        SDL_Rect d;
        d.x = (Sint16)dx;
        d.y = (Sint16)dy;
        d.w = 0;
        d.h = 0;
        SDL_BlitSurface(sprite, nullptr, screen, &d);
        return;
    }
    // The sprite's rectangle clipped to the screen's clip rectangle, as
    // SDL clips a blit.
    const SDL_Rect& clip = screen->clip_rect;
    const int x0 = dx > clip.x ? dx : clip.x;
    const int y0 = dy > clip.y ? dy : clip.y;
    const int x1 = dx + e->w < clip.x + clip.w ? dx + e->w : clip.x + clip.w;
    const int y1 = dy + e->h < clip.y + clip.h ? dy + e->h : clip.y + clip.h;
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool lock = SDL_MUSTLOCK(screen);
    if (lock && SDL_LockSurface(screen) != 0)
        return;
    Uint8* const pixels = (Uint8*)screen->pixels;
    const int pitch = screen->pitch;
    const Run* r = table.runs + e->first_run;
    const Run* const end = r + e->runs;
    const bool whole = x0 == dx && x1 == dx + e->w && y0 == dy && y1 == dy + e->h;
    for (; r < end; r++) {
        const int ry = dy + r->y;
        int from = dx + r->x, to = from + r->n;
        const uint16_t* src = table.pixels + r->pixel_at;
        if (!whole) {
            if (ry < y0 || ry >= y1)
                continue;
            if (from < x0) {
                src += x0 - from;
                from = x0;
            }
            if (to > x1)
                to = x1;
            if (from >= to)
                continue;
        }
        memcpy((Uint16*)(pixels + ry * pitch) + from, src, (size_t)(to - from) * 2);
    }
    if (lock)
        SDL_UnlockSurface(screen);
}
