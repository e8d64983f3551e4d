// framebuffer.cpp -- placeholder until the palette and sprites land.
#include "framebuffer.h"
SDL_Surface *screen, *arena_background, *starfield_background;
uint16_t pixel_palette[256];
uint32_t gfx_palette[256];
SDL_Surface *eye_sprites[5], *player_sprites[5], *ball_sprite, *big_ball_sprite, *inspector_sprite,
    *lunatic_sprite, *bonus_sprites[5], *apple_sprite, *black_hole_sprite, *magnetic_hole_sprite;
int colour_level_to_byte(int) { return 0; }
void build_palette(int, float) {}
void create_bitmap() {}
SDL_Surface* create_ball_bitmap(int, int) { return nullptr; }
SDL_Surface* create_dim_ball_bitmap(int, int) { return nullptr; }
void free_sprites() {}
