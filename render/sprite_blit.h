// sprite_blit.h -- the sprites' opaque runs, taken once, for blit_sprite
// (declared in framebuffer.h) to copy without testing every pixel.
#pragma once

#include <SDL.h>

// Forget every sprite's runs. A sprite handed over is known by its address,
// so this comes before any of them is freed (free_sprites does it first).
void sprite_runs_clear();

// Hand blit_sprite a finished sprite that is never drawn into again: its
// first blit takes its runs. One it cannot take (another pixel size or
// format than the first, alpha, wider than 64 pixels, the table full) is
// drawn through SDL, as is every sprite never handed over. False when the
// table of sprites is full or the sprite is already in it.
bool sprite_runs_add(SDL_Surface* sprite);
