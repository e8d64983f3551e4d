// effects.cpp -- placeholder until the animated effects land.
#include "effects.h"
void draw_creature(int, int, float, int, int) {}
void draw_sprite_ring(int, int, int) {}
void emit_exhaust(float, float, float) {}
