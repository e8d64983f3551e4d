// digest.cpp -- the replay digests: a running hash over the game's global tables.
//
// The world's own hash (StateHash) taken in an order of its own, with the
// menu's and the settings' variables among the world's: the golden
// replays record these values. Objects and particles go field by field as
// visit_object and visit_particle list them, so padding never counts.
#include "../frontend/menu.h"
#include "../frontend/settings.h"
#include "../render/frame.h"
#include "../world/world.h"
#include "sim.h"

int sim_clamp_count(int n, int max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

static void hash_table(StateHash& h)
{
    h(world.game_state);
    h(world.game_mode);
    h(world.player_count);
    h(world.difficulty);
    h(world.level);
    h(start_level);
    h(max_level);
    h(world.level_action);
    h(world.level_action_timer);
    h(world.level_restart);
    h(world.balls_cleared);
    h(world.spawn_delay);
    h(world.spit_enabled);
    h(world.spit_chance);
    for (Control& c : world.controls) {
        h(c.mode);
        h(c.buttons);
    }
    h(menu_selected);
    h(menu_item_count);
    h(slider_count);
    h(help_overlay);

    h(world.object_count);
    int n = sim_clamp_count(world.object_count, MAX_OBJECTS);
    for (int k = 0; k < n; k++)
        visit_object(world.objects[k], h);
}

uint64_t table_digest()
{
    StateHash h;
    hash_table(h);
    return h.h;
}

uint64_t world_digest()
{
    StateHash h;
    hash_table(h);
    h(world.particle_next);
    for (Particle& p : world.particles)
        visit_particle(p, h);
    return h.h;
}
