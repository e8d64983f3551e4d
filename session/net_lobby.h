// net_lobby.h -- the lobby screen of a network game: who is in, the input
// delay, and on the host the start.
#pragma once

// Runs until the game starts (1) or the lobby fails or is left (0, the
// reason in netplay_message()). The network must be open (netplay_open).
int net_lobby_screen();
