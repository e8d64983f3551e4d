// icon.h -- the game's icon: the first player's ball sprite, blown up by
// whole pixels so it stays as sharp as it is in the game.
#pragma once

#include "../world/world.h"

// Side of the player sprite in pixels.
constexpr int ICON_SPRITE_SIDE = 2 * (PLAYER_RADIUS / arena_scale);

// Fills size x size pixels of red, green, blue, alpha bytes: the sprite
// scaled by the largest whole factor that fits (at least 1) and centred,
// transparent around the ball. The palette's colour values must be built
// (build_palette works before the screen exists).
void draw_player_icon(int size, unsigned char* rgba);

// Before the video mode is set: builds the palette's colour values and
// gives the window the icon, 64 pixels square.
void set_window_icon();
