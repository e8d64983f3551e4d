// fade.h -- the page flip and the one-second fade to black.
#pragma once

#include <SDL.h>

extern int screen_faded;

void flip_screen();
void fade(SDL_Surface* surface, SDL_Surface* source, int seconds);
void fade_out_once();
void clear_screen_faded();
