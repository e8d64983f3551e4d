// state.cpp -- the shared world variables and the per-tick type recount.
#include "world.h"

int game_state = STATE_MENU;
int resync_timer = 0;
int game_mode = MODE_COOPERATIVE;
int difficulty = DIFFICULTY_MEDIUM;
int player_count = 1;
int level = 0;
int start_level = 0;
int max_level = 0;
int sound_on = 1;
int sound_available = 1;
int sound_wanted = 1;
int spit_enabled = 0;
int spit_chance = 0;
int spawn_delay = 0;

int players_alive = 0;
int ball_count = 0;
int black_hole_count = 0;
int bball_count = 0;
int applepolisher_count = 0;
int inspector_count = 0;
int magnetic_hole_count = 0;
int lunatic_count = 0;

// A table lookup, not a switch: a full table of mixed types would
// mispredict a branch at nearly every slot.
static void count_type(int type)
{
    if (valid_type(type) && creature_types[type].count)
        ++*creature_types[type].count;
}

void recount_types()
{
    players_alive = ball_count = black_hole_count = bball_count = 0;
    applepolisher_count = inspector_count = magnetic_hole_count = lunatic_count = 0;
    for (int i = 0; i < object_count; i++) {
        const Object& o = objects[i];
        if (o.live != 0)
            count_type(o.type);
        // A creator already counts as what it hatches into, so the level
        // logic neither spawns a second one nor calls a level won early.
        if (o.type == TYPE_CREATOR)
            count_type(o.create_type);
    }
}
