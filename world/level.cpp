// level.cpp -- placeholder until the level logic lands.
#include "world.h"
int level_action = 0, level_action_timer = 0, level_restart = 0, balls_cleared = 0;
void level_setup() {}
void level_logic() {}
