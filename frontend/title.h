// title.h -- the title screen drawn over the running arena, and the menu
// buttons: navigation, slider auto-repeat, activation, back/quit, volume.
#pragma once

#include <cstdint>

extern int32_t back_held;
extern int32_t select_held;
extern char volume_text[20];

void menu_input();
void menu_draw(int draw);
