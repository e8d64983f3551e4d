// input.h -- button polling once per tick, the pause, the help toggle,
// the per-player control schemes and key tables, key redefinition.
#pragma once

#include <cstdint>

extern int32_t help_button_was_down;
extern int32_t keys_player;
extern int32_t keys_slot;

// Per-player settings, kept in memory only.
extern int32_t control_scheme[5];    // 0 eight-way ("KEYBOARD"), 1 rotation
extern int32_t player_keys[5][4];    // button numbers of the four key slots
extern const char* const key_names[7];

// The two lines of the key-redefinition screen, as last formatted.
extern char keys_player_line[20];
extern char keys_key_line[20];

// Refreshes the pad; a request to close the window ends the game the way
// "QUIT" does, from whichever screen is polling.
void read_pad();
// Any button that ends a pause or skips a crawl is down.
int skip_button_down();

void set_default_keys();  // players 1 and 2 on {0, 4, 2, 6}, the rest on 0
void poll_input();
void toggle_control_scheme();
void start_key_redefinition();
void end_key_redefinition();
void keys_screen_draw(int draw);
