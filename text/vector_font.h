// vector_font.h -- the perspective stroke font of the text crawls.
// Integer arithmetic only.
#pragma once

#include <cstdint>

extern int vector_text_colour;
extern int vector_text_measuring;

struct ScreenPoint {
    int16_t x, y;
};

ScreenPoint project_point(int px, int py);
int draw_vector_text(int x, int y, int size, const char* text);
int measure_vector_text(int size, const char* text);

// Stroke primitives, in text-plane coordinates.
void vector_segment(int x1, int y1, int x2, int y2);
void vector_dot(int x, int y);
void arc_upper_left(int cx, int cy, int r);
void arc_upper_right(int cx, int cy, int r);
void arc_lower_left(int cx, int cy, int r);
void arc_lower_right(int cx, int cy, int r);
void arc_upper_half(int cx, int cy, int r);
void arc_lower_half(int cx, int cy, int r);
void arc_right_half(int cx, int cy, int r);
void arc_circle(int cx, int cy, int r);

// The glyph step of one character (text/glyphs.cpp); returns the pen
// correction to add to x (0 for most characters).
int draw_glyph(unsigned char c, int x, int y, int s);
