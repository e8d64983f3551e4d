// control.cpp -- placeholder until player control lands.
#include "world.h"
Control controls[MAX_PLAYERS];
void apply_controls() {}
void thrust(int, double) {}
