// backgrounds.h -- the arena backdrop and the star field, drawn once.
#pragma once

void draw_starfield();
void draw_arena_background();
