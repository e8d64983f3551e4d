// text_seams.h -- what only tests set in the vector font. Only the file defining
// it and tests include it.
#pragma once

// When set, strokes are reported here (plane coordinates) instead of
// being drawn. kind 0 = segment, 1 = dot (x2, y2 unused).
extern void (*vector_stroke_hook)(int kind, int x1, int y1, int x2, int y2);
