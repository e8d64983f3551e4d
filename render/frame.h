// frame.h -- the world's part of a displayed frame, and the help labels.
#pragma once

#include <cstdint>

#include "../world/world_state.h"

struct SDL_Surface;

// One row per type code: how an object of that type looks. A row with a
// sprite is drawn centred on the object, half the sprite being the type's
// radius; a row with a draw function has a look of its own. Its label is
// one of the help labels the label cache is built for.
struct TypeLook {
    SDL_Surface* const* sprite;  // its entry of type_sprites
    const char* label;           // its help label; null: none, or its own
    int clipped;                 // blitted inside the whole-screen clip
    void (*draw)(int i);
};
extern const TypeLook type_looks[];  // TYPE_COUNT rows, checked where it is defined

// How a letter looks: its bonus sprite and label.
struct BonusLook {
    char letter;
    int sprite;  // index into bonus_sprites
    const char* label;
};
constexpr int BONUS_LOOKS = 5;
extern const BonusLook bonus_looks[BONUS_LOOKS];

// The other help labels the frame draws.
extern const char spit_label[];
extern const char help_label[];

// 1 while every object carries its label; the help button flips it.
extern int32_t help_overlay;

// Backdrop, particles, "Spit" lines, objects and labels. Returns 1 when
// the frame was really drawn on a screen (draw set and a screen there).
int draw_arena(int draw);
// The status strip and the page flip, after any overlay.
void finish_frame();
void draw_label(int x, int y, int radius, const char* text);
void update_and_draw_particles();
void update_particles();
