// gfx.h -- lines, spans and rectangle outlines drawn exactly as SDL_gfx
// 2.0 draws them in opaque colours (0xRRGGBBAA; other alphas draw
// nothing here). The browser build draws with these; a native test holds
// them to the real SDL_gfx, which is why they take the plain SDL surface
// of either SDL version.
#pragma once

#include <SDL.h>

int web_gfx_pixel(SDL_Surface* dst, Sint16 x, Sint16 y, Uint32 color);
int web_gfx_hline(SDL_Surface* dst, Sint16 x1, Sint16 x2, Sint16 y, Uint32 color);
int web_gfx_vline(SDL_Surface* dst, Sint16 x, Sint16 y1, Sint16 y2, Uint32 color);
int web_gfx_line(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint32 color);
int web_gfx_rectangle(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint32 color);
