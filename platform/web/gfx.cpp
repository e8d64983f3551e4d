// gfx.cpp -- SDL_gfx's opaque primitives: its Cohen-Sutherland clip in
// single-precision floats, then its Bresenham walk, so every pixel lands
// where the desktop's SDL_gfx puts it. Only 16- and 32-bit surfaces are
// drawn on (the game's are 16-bit).
#define TUMBIX_SDL12_IMPL
#include "gfx.h"

namespace {

// Draws pixels, lines and rectangle outlines straight into a surface's memory, cut to its clip
// rectangle. Colours come as red, green, blue and alpha from the top byte down, and one whose
// alpha is not 255 draws nothing. A sloping line is clipped at both ends and then walked pixel by
// pixel, while upright and level ones go to the simpler span routines, which the rectangle uses
// too. The drawing calls return 0 when done or when nothing was visible, and -1 when the surface
// could not be locked.
struct Clip {
    Sint16 left, right, top, bottom;
};

Clip clip_of(const SDL_Surface* dst)
{
    Clip c;
    c.left = (Sint16)dst->clip_rect.x;
    // The edges are inclusive: a clip at x 0 of width 320 ends at 319. A width of 0 puts right one
    // below left, so no x lies inside.
    c.right = (Sint16)(dst->clip_rect.x + dst->clip_rect.w - 1);
    c.top = (Sint16)dst->clip_rect.y;
    c.bottom = (Sint16)(dst->clip_rect.y + dst->clip_rect.h - 1);
    return c;
}

bool nothing_visible(const SDL_Surface* dst)
{
    return dst->clip_rect.w == 0 || dst->clip_rect.h == 0;
}

Uint32 map_color(SDL_Surface* dst, Uint32 color)
{
    return SDL_MapRGBA(dst->format, (Uint8)(color >> 24), (Uint8)(color >> 16),
                       (Uint8)(color >> 8), (Uint8)color);
}

// Holds the surface lock for the enclosing scope, so every return releases it. Callers must test
// ok before touching the pixels; after a failed lock the destructor does not unlock.
struct Lock {
    SDL_Surface* s;
    bool ok;
    explicit Lock(SDL_Surface* surface) : s(surface), ok(true)
    {
        if (SDL_MUSTLOCK(s))
            ok = SDL_LockSurface(s) >= 0;
    }
    ~Lock()
    {
        if (ok && SDL_MUSTLOCK(s))
            SDL_UnlockSurface(s);
    }
};

void put(Uint8* p, int bpp, Uint32 c)
{
    if (bpp == 2)
        *(Uint16*)p = (Uint16)c;
    else if (bpp == 4)
        *(Uint32*)p = c;
}

// One bit per edge, so a point both left of and above the clip gets 1 + 8 = 9.
enum { LEFT_EDGE = 1, RIGHT_EDGE = 2, BOTTOM_EDGE = 4, TOP_EDGE = 8 };

int encode(Sint16 x, Sint16 y, const Clip& c)
{
    int code = 0;
    if (x < c.left)
        code |= LEFT_EDGE;
    else if (x > c.right)
        code |= RIGHT_EDGE;
    if (y < c.top)
        code |= TOP_EDGE;
    else if (y > c.bottom)
        code |= BOTTOM_EDGE;
    return code;
}

// Moves the end points onto the clip rectangle; 0 when nothing is left.
// The slope is a float and each step truncates, as SDL_gfx does.
int clip_line(const SDL_Surface* dst, Sint16* x1, Sint16* y1, Sint16* x2, Sint16* y2)
{
    const Clip c = clip_of(dst);
    for (;;) {
        int code1 = encode(*x1, *y1, c);
        int code2 = encode(*x2, *y2, c);
        if (!(code1 | code2))
            return 1;
        // A shared bit means both ends lie beyond the same edge, so no part of the line can cross
        // the clip.
        if (code1 & code2)
            return 0;
        // Makes the first point the one outside, so only that end needs moving below. The caller
        // may therefore get its ends back in swapped order.
        if (!code1) {
            Sint16 t = *x2; *x2 = *x1; *x1 = t;
            t = *y2; *y2 = *y1; *y1 = t;
            int tc = code2; code2 = code1; code1 = tc;
        }
        float m = *x2 != *x1 ? (float)(*y2 - *y1) / (float)(*x2 - *x1) : 1.0f;
        // One edge is handled per pass, then both ends are encoded again. From (-10,0) to (10,10)
        // with left at 0 the slope is 0.5, so the first end moves to (0,5).
        if (code1 & LEFT_EDGE) {
            *y1 = (Sint16)(*y1 + (Sint16)((c.left - *x1) * m));
            *x1 = c.left;
        } else if (code1 & RIGHT_EDGE) {
            *y1 = (Sint16)(*y1 + (Sint16)((c.right - *x1) * m));
            *x1 = c.right;
        } else if (code1 & BOTTOM_EDGE) {
            // An upright line keeps its x; its slope of 1 is only a filler. The division cannot
            // meet a zero slope, since a level line outside this edge has both ends outside and
            // was rejected above.
            if (*x2 != *x1)
                *x1 = (Sint16)(*x1 + (Sint16)((c.bottom - *y1) / m));
            *y1 = c.bottom;
        } else if (code1 & TOP_EDGE) {
            if (*x2 != *x1)
                *x1 = (Sint16)(*x1 + (Sint16)((c.top - *y1) / m));
            *y1 = c.top;
        }
    }
}

bool opaque(Uint32 color) { return (color & 255) == 255; }

}  // namespace

int web_gfx_pixel(SDL_Surface* dst, Sint16 x, Sint16 y, Uint32 color)
{
    if (!opaque(color))
        return 0;
    const Clip c = clip_of(dst);
    if (x < c.left || x > c.right || y < c.top || y > c.bottom)
        return 0;
    Lock lock(dst);
    if (!lock.ok)
        return -1;
    int bpp = dst->format->BytesPerPixel;
    put((Uint8*)dst->pixels + y * dst->pitch + x * bpp, bpp, map_color(dst, color));
    return 0;
}

int web_gfx_hline(SDL_Surface* dst, Sint16 x1, Sint16 x2, Sint16 y, Uint32 color)
{
    if (nothing_visible(dst) || !opaque(color))
        return 0;
    if (x1 > x2) {
        Sint16 t = x1; x1 = x2; x2 = t;
    }
    const Clip c = clip_of(dst);
    if (x2 < c.left || x1 > c.right || y < c.top || y > c.bottom)
        return 0;
    // Clamping comes after the rejection test, so at least one pixel is left: -5 to 400 in a clip
    // of 0 to 319 becomes 0 to 319.
    if (x1 < c.left) x1 = c.left;
    if (x2 > c.right) x2 = c.right;
    Uint32 mapped = map_color(dst, color);
    Lock lock(dst);
    if (!lock.ok)
        return -1;
    int bpp = dst->format->BytesPerPixel;
    Uint8* p = (Uint8*)dst->pixels + y * dst->pitch + x1 * bpp;
    for (int x = x1; x <= x2; x++, p += bpp)
        put(p, bpp, mapped);
    return 0;
}

int web_gfx_vline(SDL_Surface* dst, Sint16 x, Sint16 y1, Sint16 y2, Uint32 color)
{
    if (nothing_visible(dst) || !opaque(color))
        return 0;
    if (y1 > y2) {
        Sint16 t = y1; y1 = y2; y2 = t;
    }
    const Clip c = clip_of(dst);
    if (x < c.left || x > c.right || y2 < c.top || y1 > c.bottom)
        return 0;
    if (y1 < c.top) y1 = c.top;
    if (y2 > c.bottom) y2 = c.bottom;
    Uint32 mapped = map_color(dst, color);
    Lock lock(dst);
    if (!lock.ok)
        return -1;
    int bpp = dst->format->BytesPerPixel;
    // The pitch counts bytes per row, so adding it moves straight down one pixel.
    Uint8* p = (Uint8*)dst->pixels + y1 * dst->pitch + x * bpp;
    for (int y = y1; y <= y2; y++, p += dst->pitch)
        put(p, bpp, mapped);
    return 0;
}

int web_gfx_line(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint32 color)
{
    if (nothing_visible(dst) || !opaque(color))
        return 0;
    if (!clip_line(dst, &x1, &y1, &x2, &y2))
        return 0;
    // These tests use the clipped ends, since clipping can shorten a sloping line to a level or
    // upright piece, or to a single point.
    if (x1 == x2) {
        if (y1 < y2)
            return web_gfx_vline(dst, x1, y1, y2, color);
        if (y1 > y2)
            return web_gfx_vline(dst, x1, y2, y1, color);
        return web_gfx_pixel(dst, x1, y1, color);
    }
    if (y1 == y2)
        return web_gfx_hline(dst, x1, x2, y1, color);

    int dx = x2 - x1, dy = y2 - y1;
    int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    Lock lock(dst);
    if (!lock.ok)
        return -1;
    Uint32 mapped = map_color(dst, color);
    // Both become pixel counts, ends included, whatever the direction; the signs live on in the
    // steps.
    dx = sx * dx + 1;
    dy = sy * dy + 1;
    int bpp = dst->format->BytesPerPixel;
    int step_x = bpp * sx, step_y = dst->pitch * sy;
    Uint8* p = (Uint8*)dst->pixels + bpp * x1 + dst->pitch * y1;
    // The longer axis leads, so the loop sets one pixel per step along it and leaves no gaps.
    if (dx < dy) {
        int t = dx; dx = dy; dy = t;
        t = step_x; step_x = step_y; step_y = t;
    }
    // y gathers the shorter count and steps sideways each time it reaches the longer one. From
    // (0,0) to (3,1) the counts are 4 and 2, giving (0,0), (1,0), (2,1) and (3,1).
    for (int x = 0, y = 0; x < dx; x++, p += step_x) {
        put(p, bpp, mapped);
        y += dy;
        if (y >= dx) {
            y -= dx;
            p += step_y;
        }
    }
    return 0;
}

int web_gfx_rectangle(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint32 color)
{
    if (nothing_visible(dst))
        return 0;
    if (x1 == x2)
        return y1 == y2 ? web_gfx_pixel(dst, x1, y1, color) : web_gfx_vline(dst, x1, y1, y2, color);
    if (y1 == y2)
        return web_gfx_hline(dst, x1, x2, y1, color);
    if (x1 > x2) {
        Sint16 t = x1; x1 = x2; x2 = t;
    }
    if (y1 > y2) {
        Sint16 t = y1; y1 = y2; y2 = t;
    }
    // Or-ing the results keeps -1 if any side failed, while the other sides are still tried.
    int result = web_gfx_hline(dst, x1, x2, y1, color);
    result |= web_gfx_hline(dst, x1, x2, y2, color);
    // The level sides already hold the corners, so the upright ones start a row in. With rows 10
    // and 11 this leaves 11 and 10, and the test skips them; the span routine would otherwise swap
    // the ends and draw the corners again.
    y1++;
    y2--;
    if (y1 <= y2) {
        result |= web_gfx_vline(dst, x1, y1, y2, color);
        result |= web_gfx_vline(dst, x2, y1, y2, color);
    }
    return result;
}
