// framebuffer.h -- the display surfaces, the 256-entry logical palette in
// its two forms, and the sprites generated from it at start-up.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "../world/ramps.h"
#include "../world/world_state.h"

extern SDL_Surface* screen;
extern SDL_Surface* arena_background;
extern SDL_Surface* starfield_background;

extern uint16_t pixel_palette[256];  // screen pixel values
extern uint32_t gfx_palette[256];    // 0xRRGGBBAA for the SDL_gfx primitives

int colour_level_to_byte(int level);
void build_palette(int offset, float scale);

// Every clip rectangle set on the screen is the whole 320 x 240 surface,
// status strip included; SDL_SetClipRect(screen, NULL) lifts it again.
void clip_whole_screen();

// The whole sprite onto the screen with its top-left corner at (x, y);
// nothing without a sprite or a screen.
void blit_sprite(SDL_Surface* sprite, int x, int y);

// Sprites, made once by create_bitmap.
extern SDL_Surface* eye_sprites[MAX_PLAYERS];
extern SDL_Surface* player_sprites[MAX_PLAYERS];
// One sprite per type code that has one of its own (null for the empty
// slot, players, letters and creators, whose looks are sets or none).
extern SDL_Surface* type_sprites[TYPE_COUNT];
extern SDL_Surface* bonus_sprites[5];  // one per bonus letter: A, M, T, G, S

// How a type's sprite is made at start-up (its row of type_looks names
// the shape and the first palette entry; the type's radius sizes it).
enum SpriteShape {
    SHAPE_NONE,      // no sprite of its own
    SHAPE_BALL,      // a shaded ball lit from the upper left
    SHAPE_DIM_BALL,  // the same in the dim half of its ramp
    SHAPE_HOLE,      // a small disc fading outward from its centre
    SHAPE_APPLE,     // the boss's flattened ball
};
// The sprite of that shape, 2 * radius / arena_scale pixels wide; stops
// the game when SDL cannot make the surface.
SDL_Surface* make_sprite(SpriteShape shape, int radius, int base);

// Every sprite: one per type from its row of type_looks, the players',
// eyes and bonus letters.
void create_bitmap();
// Palette entry of pixel (i, j) of a shaded ball sprite 2c pixels wide;
// 0 (the colour key) outside the disc. Needs no surface.
int ball_entry(int c, int base, int dim, int i, int j);
SDL_Surface* create_ball_bitmap(int radius, int base);
void free_sprites();  // shutdown: frees every sprite and clears the pointers
