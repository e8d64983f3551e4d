// frame.h -- composing one displayed frame from the world state.
#pragma once

void draw_frame(int draw);
void draw_label(int x, int y, int radius, const char* text);
void update_and_draw_particles();
void update_particles();
