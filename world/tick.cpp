// tick.cpp -- one world step, in the fixed order the main loop relies on:
// controls, recount, level logic, forces, collisions, movement, edges.
#include "bursts.h"
#include "world.h"

void world_tick()
{
    // Bursts are written into the particle ring when the tick ends, only
    // those the tick's later bursts leave standing (bursts.h).
    hold_bursts();
    if (world.game_state == STATE_PLAYING)
        apply_controls();
    recount_types();
    level_logic();
    apply_forces();
    collide_all();
    move_objects();
    check_edges();
    let_go_bursts();
}
