// net_menu.h -- the desktop's "NETWORK" menu: host a game, or join one at
// an address entered with the pad (digits, dots and a colon).
//
// The item shows only in the desktop's game directory (where the
// preferences file is) and only in a plain local game: menu items are part
// of every recorded and every network game, which the simulator and other
// machines replay without it.
#pragma once

constexpr int NET_ADDRESS_CHARS = 21;  // "255.255.255.255:65535"

// 1 when the main menu offers "NETWORK".
int network_menu_offered();
void build_network_menu();

// Called at the start of every main-loop poll: a host or join chosen in
// the menu opens the network and runs the lobby here, before the tick's
// buttons are read, as a game started from the command line does.
void network_menu_poll();

// The address entry, apart from its screen: the characters the pad cycles
// through (' ' is a gap, dropped from the address), and one press of
// BUTTON_UP, _DOWN, _LEFT or _RIGHT on text (NET_ADDRESS_CHARS + 1 bytes)
// with the cursor at *cursor.
extern const char address_chars[];
void address_edit(char* text, int* cursor, int button);
// The address typed: text without its gaps; 0 when nothing is left.
int address_typed(const char* text, char* out, int size);
