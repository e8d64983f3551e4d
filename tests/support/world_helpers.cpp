// world_helpers.cpp -- see world_helpers.h.
#include "world_helpers.h"

#include <cstring>

#include "frontend/input.h"
#include "frontend/settings.h"

// Writes objects straight into the world's table, bypassing the game's own spawning, and clears
// level state between cases. put_player builds on put_object and then replaces the lives. Fields
// not assigned here, such as score, keep what the slot held.
Object& put_object(int slot, int type, float x, float y)
{
    Object& o = world.objects[slot];
    o.type = type;
    o.has_toolkit = 0;
    o.create_type = 0;
    o.live = 1;
    o.timer = 0;
    o.link = -1;
    o.x = x;
    o.y = y;
    o.vx = o.vy = 0;
    o.angle = 0;
    o.saved_live = 1;
    o.mass = type_mass(type);
    o.radius = type_radius(type);
    o.accel = world.player_accel;
    o.letter = ' ';
    // The count only grows: filling slot 3 of an empty table makes it 4, and slots 0 to 2 are then
    // in range with whatever they hold.
    if (slot >= world.object_count)
        world.object_count = slot + 1;
    return o;
}

Object& put_player(int slot, float x, float y, int lives)
{
    Object& o = put_object(slot, TYPE_PLAYER, x, y);
    o.live = lives;
    o.saved_live = lives;
    return o;
}

void reset_world_extras()
{
    world.collision_sound_delay = 0;
    world.level_action = 0;
    world.level_action_timer = 0;
    world.level_restart = 0;
    world.balls_cleared = 0;
    world.spit_enabled = 0;
    world.spit_chance = 0;
    world.spawn_delay = 0;
    memset(world.controls, 0, sizeof world.controls);
    start_level = 0;
    max_level = 0;
    resync_timer = 0;
}
