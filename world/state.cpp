// state.cpp -- the per-tick type recount.
#include "world.h"

// A table lookup, not a switch: a full table of mixed types would
// mispredict a branch at nearly every slot.
static void count_type(int type)
{
    if (valid_type(type) && creature_types[type].count)
        ++*creature_types[type].count;
}

void recount_types()
{
    world.players_alive = world.ball_count = world.black_hole_count = world.bball_count = 0;
    world.applepolisher_count = world.inspector_count = world.magnetic_hole_count = world.lunatic_count = 0;
    for (int i = 0; i < world.object_count; i++) {
        const Object& o = world.objects[i];
        if (o.live != 0)
            count_type(o.type);
        // A creator already counts as what it hatches into, so the level
        // logic neither spawns a second one nor calls a level won early.
        if (o.type == TYPE_CREATOR)
            count_type(o.create_type);
    }
}
