// net_menu.h -- the desktop's "NETWORK" menu: host a game, or join one
// found on the local network or at an address typed (or entered with the
// pad: digits, dots and a colon).
//
// The item shows only in the desktop's game directory (where the
// preferences file is) and only in a plain local game: menu items are part
// of every recorded and every network game, which the simulator and other
// machines replay without it.
#pragma once

#include "../frontend/prefs.h"

// "255.255.255.255:65535" or a host name with a port.
constexpr int NET_ADDRESS_CHARS = PREFS_JOIN_TEXT - 1;

// 1 when the main menu offers "NETWORK".
int network_menu_offered();
void build_network_menu();

// Called at the start of every main-loop poll: a host or join chosen in
// the menu opens the network and runs the lobby here, before the tick's
// buttons are read, as a game started from the command line does.
void network_menu_poll();

// The JOIN screen: the games found nearby to pick from and the address
// field. 1 and the address to join in out ("ADDRESS:PORT" for a game
// picked) once Return is let go; 0 on Escape or a close request.
int network_join_screen(char* out, int size);

// The address entry, apart from its screen: the characters the pad cycles
// through (' ' is a gap, dropped from the address), and one press of
// BUTTON_UP, _DOWN, _LEFT, _RIGHT or _A (Backspace: the character before
// the cursor goes) on text (NET_ADDRESS_CHARS + 1 bytes) with the cursor
// at *cursor.
extern const char address_chars[];
void address_edit(char* text, int* cursor, int button);
// One typed character put in at the cursor, which moves past it: 1 when
// taken (letters, digits, '.', ':', '-', '_'; while there is room).
int address_type(char* text, int* cursor, char c);
// The address typed: text without its gaps; 0 when nothing is left.
int address_typed(const char* text, char* out, int size);
