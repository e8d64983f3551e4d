// frame.h -- the world's part of a displayed frame, and the help labels.
#pragma once

#include <cstdint>

#include "../world/world_state.h"
#include "framebuffer.h"

// One row per type code: how an object of that type looks. A row is one
// of three kinds, and a check where the table is defined holds each row to
// its kind, so a type added without a look stops the build:
//   LOOK_SPRITE  its sprite, made at start-up from the row's shape and base
//                into type_sprites, drawn centred on the object (half the
//                sprite being the type's radius), and its label beside it;
//   LOOK_OWN     a draw function of its own (which may use the row's sprite);
//   LOOK_UNSEEN  never drawn (the empty slot, a creator still hatching).
// Its label is one of the help labels the label cache is built for.
enum LookKind { LOOK_MISSING, LOOK_SPRITE, LOOK_OWN, LOOK_UNSEEN };  // a row left {} is missing
struct TypeLook {
    LookKind kind;
    SpriteShape shape;  // its sprite's shape, SHAPE_NONE for none
    int base;           // the sprite's first palette entry
    const char* label;  // its help label; null: none, or its own
    int clipped;        // blitted inside the whole-screen clip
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
