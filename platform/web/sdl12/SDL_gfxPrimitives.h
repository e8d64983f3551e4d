// SDL_gfxPrimitives.h -- the three SDL_gfx primitives the game draws with,
// for the browser build: lines, horizontal lines and rectangle outlines in
// opaque colours (0xRRGGBBAA), pixel for pixel as SDL_gfx draws them.
#pragma once

#include "SDL.h"
#include "../gfx.h"

inline int lineColor(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint32 color)
{
    return web_gfx_line(dst, x1, y1, x2, y2, color);
}
inline int hlineColor(SDL_Surface* dst, Sint16 x1, Sint16 x2, Sint16 y, Uint32 color)
{
    return web_gfx_hline(dst, x1, x2, y, color);
}
inline int rectangleColor(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2,
                          Uint32 color)
{
    return web_gfx_rectangle(dst, x1, y1, x2, y2, color);
}
