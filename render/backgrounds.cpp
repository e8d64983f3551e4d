// backgrounds.cpp -- the two full-screen backdrops, made and drawn once at start-up
// and afterwards only copied: the dark blue arena with its separator line
// above the status strip, and the star field behind the story screens.
#include "backgrounds.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <cstdlib>

#include "../world/world.h"
#include "framebuffer.h"
#include "looks_random.h"

static SDL_Surface* create_backdrop()
{
    const SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(SDL_HWSURFACE, screen->w, screen->h, f->BitsPerPixel,
                                f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

int create_backdrops()
{
    arena_background = create_backdrop();
    starfield_background = create_backdrop();
    return arena_background && starfield_background;
}

void free_backdrops()
{
    if (arena_background)
        SDL_FreeSurface(arena_background);
    if (starfield_background)
        SDL_FreeSurface(starfield_background);
    arena_background = starfield_background = nullptr;
}

void draw_starfield()
{
    // Without a surface no star is plotted, but every draw is still made,
    // so the looks stream is the same with or without one.
    SDL_Surface* s = starfield_background;
    if (s) {
        SDL_FillRect(s, nullptr, pixel_palette[COLOR_BLACK]);
        if (SDL_MUSTLOCK(s))
            SDL_LockSurface(s);
    }
    // Stars cover the status strip too. The three draws keep their order
    // (x, y, colour).
    const int stars = 700 / arena_scale / arena_scale;
    for (int n = 0; n < stars; n++) {
        int x = looks_rand() % screen_width;
        int y = looks_rand() % (screen_height + 20);
        int c = looks_rand() % 32;
        if (!s)
            continue;
        Uint16* row = (Uint16*)((Uint8*)s->pixels + y * s->pitch);
        row[x] = pixel_palette[RAMP_GREY_UP + c];
    }
    if (s && SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void draw_arena_background()
{
    if (!arena_background)
        return;
    SDL_FillRect(arena_background, nullptr, pixel_palette[41]);
    lineColor(arena_background, 0, screen_height, screen_width - 1, screen_height,
              gfx_palette[48]);
}
