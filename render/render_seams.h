// render_seams.h -- what only tests set in the render layer. Only the file
// defining it and tests include it.
#pragma once

// When set, told of every creature the intro and ending draw (effects.cpp);
// it is still drawn.
extern void (*draw_creature_hook)(int x, int y, float angle, int k, int eye_distance);
