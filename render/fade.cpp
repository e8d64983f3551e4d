// fade.cpp -- placeholder until the fade lands.
#include "fade.h"
#include "framebuffer.h"
int screen_faded = 0;
void flip_screen() { SDL_Flip(screen); }
void fade(SDL_Surface*, SDL_Surface*, int) {}
void fade_out_once() {}
void clear_screen_faded() { screen_faded = 0; }
