// motion.cpp -- placeholder until motion lands.
#include "world.h"
int collision_sound_delay = 0;
void apply_forces() {}
void collide_all() {}
void move_objects() {}
void check_edges() {}
