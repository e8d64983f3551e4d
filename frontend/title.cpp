// title.cpp -- placeholder until the title screen lands.
#include "title.h"
int32_t slider_moved, repeat_wait, repeat_interval, back_held, select_held;
char volume_text[20];
float volume = 1.0f;
void menu_input() {}
void menu_draw(int) {}
