// check.cpp -- the world's invariants, checked by the simulator after every tick.
//
// A broken invariant is described in one sentence naming the slot and what
// it holds, so a failing soak says where to look.
#include "check.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "world.h"


// Tests the shared world variables first, then each slot below object_count, then, during play
// only, who holds the player slots. The first broken rule ends the check: broken() formats the
// sentence and returns 0, which world_check passes straight on. With a null why or a size of 0 the
// verdict is the same, without the text. Nothing in the world is changed.
__attribute__((format(printf, 3, 4)))
static int broken(char* why, int size, const char* format, ...)
{
    if (why && size > 0) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(why, (size_t)size, format, ap);
        va_end(ap);
    }
    return 0;
}

static int finite_object(const Object& o)
{
    return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) &&
           std::isfinite(o.vy) && std::isfinite(o.angle) && std::isfinite(o.mass) &&
           std::isfinite(o.accel);
}

// A creator hatching into another creator is ruled out.
static int valid_hatch_type(int t)
{
    return valid_type(t) && t != TYPE_CREATOR;
}

int world_check(char* why, int size)
{
    // This comes before the loops because object_count bounds them. A full table, equal to
    // MAX_OBJECTS, is allowed, whereas particle_next below must stay under its limit.
    if (world.object_count < 0 || world.object_count > MAX_OBJECTS)
        return broken(why, size, "object_count is %d, outside 0..255", world.object_count);
    if (world.particle_next < 0 || world.particle_next >= MAX_PARTICLES)
        return broken(why, size, "particle_next is %d, outside 0..3999", world.particle_next);
    if (world.level < 0 || world.level > FINAL_LEVEL)
        return broken(why, size, "level is %d, outside 0..%d", world.level, FINAL_LEVEL);
    if (world.player_count < 1 || world.player_count > MAX_PLAYERS)
        return broken(why, size, "player_count is %d, outside 1..5", world.player_count);
    if (world.game_state < STATE_MENU || world.game_state > STATE_PLAYING)
        return broken(why, size, "game_state is %d", world.game_state);

    for (int i = 0; i < world.object_count; i++) {
        const Object& o = world.objects[i];
        // Dead slots are tested too, so a NaN left in one fails the check.
        if (!finite_object(o))
            return broken(why, size, "slot %d (type %d) has a position, velocity, angle, "
                          "mass or thrust that is not a finite number", i, o.type);
        if (o.type == 0) {
            // A never-used slot: all zeros.
            if (o.live != 0)
                return broken(why, size, "slot %d has type 0 with live %d", i, o.live);
        } else if (!valid_type(o.type)) {
            return broken(why, size, "slot %d has type code %d (live %d)", i, o.type, o.live);
        }
        if (o.type == TYPE_CREATOR && !valid_hatch_type(o.create_type))
            return broken(why, size, "creator in slot %d hatches into type %d", i,
                          o.create_type);
        // -1 means no link. The bound is the table size, not object_count: with 40 objects a link
        // to slot 50 passes here, and link_force drops it later.
        if (o.link < -1 || o.link >= MAX_OBJECTS)
            return broken(why, size, "slot %d is linked to slot %d", i, o.link);
    }

    // Play keeps the players in the first player_count slots, and nobody
    // else there.
    if (world.game_state == STATE_PLAYING) {
        if (world.object_count < world.player_count)
            return broken(why, size, "object_count %d is below player_count %d",
                          world.object_count, world.player_count);
        for (int i = 0; i < world.object_count; i++) {
            const Object& o = world.objects[i];
            // A hatching player is a creator whose create_type is TYPE_PLAYER, and it counts as a
            // player. live is not read, so a dead player still holds its slot.
            int player = o.type == TYPE_PLAYER ||
                         (o.type == TYPE_CREATOR && o.create_type == TYPE_PLAYER);
            if (i < world.player_count && !player)
                return broken(why, size, "player slot %d holds type %d (creating %d)", i,
                              o.type, o.create_type);
            // A dead player record up here is accepted. A player creator is not, even with live 0,
            // because move_objects hatches creators without looking at live.
            if (i >= world.player_count && player && (o.live != 0 || o.type == TYPE_CREATOR))
                return broken(why, size, "slot %d above the %d player slots holds a player "
                              "(type %d)", i, world.player_count, o.type);
        }
    }
    return 1;
}
