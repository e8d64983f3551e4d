// effects.h -- drawing helpers of the intro and ending scenes.
#pragma once

void draw_creature(int x, int y, float angle, int k, int eye_distance);
void draw_sprite_ring(int kind, int start_angle, int radius);
void emit_exhaust(float x, float y, float angle);
