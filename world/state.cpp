// state.cpp -- the per-tick type recount.
#include <cstring>

#include "world.h"

// A table lookup, not a switch: a full table of mixed types would
// mispredict a branch at nearly every slot.
static void count_type(int type)
{
    if (valid_type(type))
        ++world.live_count[creature_types[type].counts_as];
}

void recount_types()
{
    memset(world.live_count, 0, sizeof world.live_count);
    for (int i = 0; i < world.object_count; i++) {
        const Object& o = world.objects[i];
        if (o.live != 0)
            count_type(o.type);
        // A creator already counts as what it hatches into, so the level
        // logic neither spawns a second one nor calls a level won early.
        if (o.type == TYPE_CREATOR)
            count_type(o.create_type);
    }
    world.live_count[0] = 0;  // the types that count as nothing
}
