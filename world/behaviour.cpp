// behaviour.cpp -- placeholder until the creature behaviours land.
#include "world.h"
void home_on_player(int) {}
void magnetic_pull(int) {}
void player_contact(int, int) {}
