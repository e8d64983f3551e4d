// glyphs.cpp -- placeholder until the glyph table lands.
#include "vector_font.h"
int draw_glyph(unsigned char, int, int, int) { return 0; }
