// frame.cpp -- placeholder until frame composition lands.
#include "frame.h"
#include "fade.h"
#include "framebuffer.h"
void draw_frame(int draw) { if (draw && screen) { flip_screen(); clear_screen_faded(); } }
void draw_label(int, int, int, const char*) {}
void update_and_draw_particles() {}
void update_particles() {}
