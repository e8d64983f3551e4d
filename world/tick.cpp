// tick.cpp -- one world step, in the fixed order the main loop relies on:
// controls, recount, level logic, forces, collisions, movement, edges.
#include "world.h"

void world_tick()
{
    if (world.game_state == STATE_PLAYING)
        apply_controls();
    recount_types();
    level_logic();
    apply_forces();
    collide_all();
    move_objects();
    check_edges();
}
