// fade.cpp -- showing a finished frame, and the one-second fade to black
// that story screens, the intro and the ending run when they take over.
//
// screen_faded remembers that the picture is already black, so that a
// screen starting right after another one ended does not fade twice; the
// next flipped frame clears it.
#include "fade.h"

#include <cstdio>
#include <cstdlib>

#include "../platform/fatal.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "framebuffer.h"

int screen_faded = 0;

// Every pass of the fade waits this long, so that the loop never spins and
// virtual time moves on under the fake clock.
static const long fade_step_us = 10000;

void flip_screen()
{
    if (!screen)
        return;
    if (SDL_Flip(screen) == -1) {
        fatal_error("SDL Flipping error");
    }
}

static SDL_Surface* surface_like(SDL_Surface* surface, Uint32 flags)
{
    const SDL_PixelFormat* f = surface->format;
    return SDL_CreateRGBSurface(flags, surface->w, surface->h, f->BitsPerPixel, f->Rmask,
                                f->Gmask, f->Bmask, f->Amask);
}

// Paced by the clock rather than by frames: a slow machine shows fewer,
// larger steps but the fade still takes its time. The step that reaches
// full black is not drawn.
void fade(SDL_Surface* surface, SDL_Surface* source, int seconds)
{
    if (!surface || !source)
        return;

    Uint32 flags = SDL_SRCALPHA;
    if (surface->flags & SDL_HWSURFACE)
        flags |= SDL_HWSURFACE;

    SDL_Surface* black = surface_like(surface, flags);
    if (!black) {
        fprintf(stderr, "fade: could not create the black Surface. (%s)\n", SDL_GetError());
        return;
    }
    SDL_FillRect(black, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));

    SDL_Surface* copy = nullptr;
    if (source == surface) {
        copy = surface_like(surface, flags);
        if (!copy) {
            fprintf(stderr, "fade: could not create a copy of the Screen Surface. (%s)\n",
                    SDL_GetError());
            SDL_FreeSurface(black);
            return;
        }
        SDL_BlitSurface(surface, nullptr, copy, nullptr);
        source = copy;
    }

    uint32_t t_prev = clock_ticks_ms();
    float duration = (float)(seconds * 1000);
    float alpha = 0.0f;
    for (;;) {
        SDL_BlitSurface(source, nullptr, surface, nullptr);
        SDL_SetAlpha(black, SDL_SRCALPHA, (Uint8)(unsigned)alpha);
        SDL_BlitSurface(black, nullptr, surface, nullptr);
        uint32_t t = clock_ticks_ms();
        SDL_Flip(surface);
        alpha += (float)(uint32_t)(t - t_prev) / duration * 255.0f;
        // Written so that a zero duration (0 / 0) also ends the loop.
        if (!(alpha < 255.0f))
            break;
        // The game is being closed: the caller's next poll of the pad ends
        // it, a second of fading later would only keep the user waiting.
        if (pad_quit_pending())
            break;
        t_prev = t;
        clock_sleep_us(fade_step_us);
    }

    SDL_FreeSurface(black);
    if (copy)
        SDL_FreeSurface(copy);
}

void fade_out_once()
{
    if (screen_faded)
        return;
    if (screen)
        fade(screen, screen, 1);
    screen_faded = 1;
}

void clear_screen_faded()
{
    screen_faded = 0;
}
