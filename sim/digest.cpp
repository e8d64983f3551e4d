// digest.cpp -- the replay digests: a running hash over the game's global tables.
//
// 64-bit FNV-1a taken a 32-bit word at a time. Records are hashed field by
// field in their declared order, so padding never counts.
#include <cstring>

#include "../frontend/menu.h"
#include "../render/frame.h"
#include "../world/world.h"
#include "sim.h"
#include "../frontend/settings.h"

// field by field in their declared order, so padding never counts.

namespace {

struct Hash {
    uint64_t h = 0xcbf29ce484222325ULL;
    void word(uint32_t w)
    {
        h ^= w;
        h *= 0x100000001b3ULL;
    }
    void i(int32_t v) { word((uint32_t)v); }
    void f(float v)
    {
        uint32_t w;
        memcpy(&w, &v, sizeof w);
        word(w);
    }
};

}  // namespace

int sim_clamp_count(int n, int max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

static void hash_table(Hash& h)
{
    h.i(world.game_state);
    h.i(world.game_mode);
    h.i(world.player_count);
    h.i(world.difficulty);
    h.i(world.level);
    h.i(start_level);
    h.i(max_level);
    h.i(world.level_action);
    h.i(world.level_action_timer);
    h.i(world.level_restart);
    h.i(world.balls_cleared);
    h.i(world.spawn_delay);
    h.i(world.spit_enabled);
    h.i(world.spit_chance);
    for (const Control& c : world.controls) {
        h.i(c.mode);
        h.i(c.buttons);
    }
    h.i(menu_selected);
    h.i(menu_item_count);
    h.i(slider_count);
    h.i(help_overlay);

    h.i(world.object_count);
    int n = sim_clamp_count(world.object_count, MAX_OBJECTS);
    for (int k = 0; k < n; k++) {
        const Object& o = world.objects[k];
        h.i(o.type);
        h.i(o.has_toolkit);
        h.i(o.create_type);
        h.i(o.live);
        h.i(o.timer);
        h.i(o.score);
        h.i(o.link);
        h.f(o.x);
        h.f(o.y);
        h.f(o.vx);
        h.f(o.vy);
        h.f(o.angle);
        h.i(o.saved_live);
        h.f(o.mass);
        h.i(o.radius);
        h.f(o.accel);
        h.i((int32_t)(unsigned char)o.letter);
    }
}

uint64_t table_digest()
{
    Hash h;
    hash_table(h);
    return h.h;
}

uint64_t world_digest()
{
    Hash h;
    hash_table(h);
    h.i(world.particle_next);
    for (const Particle& p : world.particles) {
        h.i(p.x);
        h.i(p.y);
        h.i(p.vx);
        h.i(p.vy);
        h.i(p.life);
        h.i(p.colour);
    }
    return h.h;
}
