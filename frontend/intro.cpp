// intro.cpp -- placeholder until the intro and ending land.
#include "intro.h"
void intro_sequence() {}
void ending_sequence() {}
void hexagon_burst(int) {}
void centre_burst() {}
