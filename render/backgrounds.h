// backgrounds.h -- the arena backdrop and the star field, made and drawn once.
#pragma once

// Both backdrop surfaces in the screen's format; 0 when either could not
// be made. free_backdrops releases them and may be called again.
int create_backdrops();
void free_backdrops();

void draw_starfield();
void draw_arena_background();
