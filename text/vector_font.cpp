// vector_font.cpp -- placeholder until the vector font lands.
#include "vector_font.h"
int vector_text_colour = 0, vector_text_measuring = 0;
void (*vector_stroke_hook)(int, int, int, int, int) = nullptr;
ScreenPoint project_point(int, int) { return {0, 0}; }
int draw_vector_text(int, int, int, const char*) { return 0; }
int measure_vector_text(int, const char*) { return 0; }
