// backgrounds.cpp -- placeholder until the backdrops land.
#include "backgrounds.h"
void draw_starfield() {}
void draw_arena_background() {}
