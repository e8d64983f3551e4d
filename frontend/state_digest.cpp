// state_digest.cpp -- a running hash over the game's global tables: what
// the replays compare and what network machines exchange.
//
// 64-bit FNV-1a taken a 32-bit word at a time. Records are hashed field by
// field in their declared order, so padding never counts.
#include "state_digest.h"

#include <cstring>

#include "../world/world.h"
#include "menu.h"
#include "../render/frame.h"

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

static int clamp_count(int n, int max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

static void hash_table(Hash& h)
{
    h.i(game_state);
    h.i(game_mode);
    h.i(player_count);
    h.i(difficulty);
    h.i(level);
    h.i(start_level);
    h.i(max_level);
    h.i(level_action);
    h.i(level_action_timer);
    h.i(level_restart);
    h.i(balls_cleared);
    h.i(spawn_delay);
    h.i(spit_enabled);
    h.i(spit_chance);
    for (const Control& c : controls) {
        h.i(c.mode);
        h.i(c.buttons);
    }
    h.i(menu_selected);
    h.i(menu_item_count);
    h.i(slider_count);
    h.i(help_overlay);

    h.i(object_count);
    int n = clamp_count(object_count, MAX_OBJECTS);
    for (int k = 0; k < n; k++) {
        const Object& o = objects[k];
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

uint64_t state_table_digest()
{
    Hash h;
    hash_table(h);
    return h.h;
}

uint64_t state_world_digest()
{
    Hash h;
    hash_table(h);
    h.i(particle_next);
    for (const Particle& p : particles) {
        h.i(p.x);
        h.i(p.y);
        h.i(p.vx);
        h.i(p.vy);
        h.i(p.life);
        h.i(p.colour);
    }
    return h.h;
}
