// frame.h -- the world's part of a displayed frame, and the help labels.
#pragma once

#include <cstdint>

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
