// input.cpp -- placeholder until input polling lands.
#include "input.h"
#include "../sdl/pad.h"
#include "../world/world.h"
int32_t help_overlay, help_button_was_down, keys_player, keys_slot;
int32_t control_scheme[5];
int32_t player_keys[5][4];
const char* const key_names[7] = {"ACCELERATION", "ROTATE LEFT", "ROTATE RIGHT", "UP", "DOWN", "LEFT", "RIGHT"};
void set_default_keys() {}
void poll_input() { pad_update(); }
void toggle_control_scheme() {}
void start_key_redefinition() {}
void end_key_redefinition() {}
void keys_screen_draw(int) {}
