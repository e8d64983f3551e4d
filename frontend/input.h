// input.h -- button polling once per tick, the pause, the help toggle,
// the per-player control schemes and key tables, key redefinition.
#pragma once

#include <cstdint>

#include "../world/world_state.h"

// Set after a long blocking screen (the pause, a story): the main loop's
// schedule and a crawl's frame timing start again from now.
extern int resync_timer;

extern int32_t help_button_was_down;
// 1 during the main loop's own poll of the pad (not a crawl's or a wait's).
extern int input_main_poll;
extern int32_t keys_player;
extern int32_t keys_slot;

// Per-player settings, kept in memory only.
extern int32_t control_scheme[MAX_PLAYERS];    // 0 eight-way ("KEYBOARD"), 1 rotation
extern int32_t player_keys[MAX_PLAYERS][4];    // button numbers of the four key slots
// A second set of buttons per player, read alongside the first (a desktop
// gamepad beside the keyboard keys); -1 is no button. The key file sets
// it; key redefinition leaves it alone.
extern int32_t player_alt_keys[MAX_PLAYERS][4];
extern const char* const key_names[7];

// The lines of the key-redefinition screen, as last formatted: the
// player, the slot asked for, the keys captured so far and how to cancel.
extern char keys_player_line[20];
extern char keys_key_line[20];
extern char keys_captured_lines[4][40];
extern const char keys_cancel_hint[];

// Refreshes the pad; a request to close the window ends the game the way
// "QUIT" does, from whichever screen is polling.
void read_pad();
// Any button that ends a pause or skips a crawl is down.
int skip_button_down();

void set_default_keys();  // players 1 and 2 on {0, 4, 2, 6}, the rest on 0
// The desktop's own keys (the default key file's): player 1 the arrows and
// the first gamepad, players 2 to 4 the keys at the places of W S A D,
// G B V N and K , M . on any layout, players 2 to 5 a gamepad each.
void set_desktop_default_keys();
extern const int32_t desktop_default_keys[MAX_PLAYERS][4];
extern const int32_t desktop_default_alt_keys[MAX_PLAYERS][4];
// Why the key last pressed on the key-redefinition screen was refused
// ("L IS THE PAUSE KEY"); empty when none was.
extern char keys_refused_line[41];
// Polls the pad and acts on it: help, the pause, the menus, the key
// screen, the return to the menu; in play it leaves the buttons for the
// tick step.
void poll_input();
// The main loop's tick: the players' control records from the buttons the
// last poll left (when it went through play), then the world's tick.
void tick_step();
// Its first half alone: the records, if the last poll went through play.
void take_controls();
// Every player's control record from its key table and control scheme,
// with `down` saying which buttons are held. Part of the tick, not of the
// poll: a tick run again on other buttons steers the players that tick has
// (a player being reborn keeps its record until it is back).
void write_controls(int (*down)(int button));
void toggle_control_scheme();
// Key redefinition: start takes the buttons held now as not pressed; each
// poll in the state then takes one newly pressed button into the next
// slot of the player's row, back (button 9) restores the old row, and
// once the last slot is filled and its button let go the keys are saved
// and end_key_redefinition returns to the control menu.
void start_key_redefinition();
void key_redefinition_input();
void end_key_redefinition();
void keys_screen_draw(int draw);
