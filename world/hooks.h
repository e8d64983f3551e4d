// hooks.h -- the world's only ways out: the calls it makes into the rest of
// the game, routed through a table the shell fills in at start-up.
//
// The simulation knows nothing of sound devices, screens or files. Where a
// rule needs one (a sound on a hit, the level-start screen, the ending, the
// save at the save levels) it calls through here; until something is
// registered, every hook does nothing, so the world links and runs alone.
#pragma once

#include "sound_ids.h"

struct WorldHooks {
    int (*play_sound)(int id);                // the channel used, or -1
    void (*level_start_screen)(int restarted);
    void (*ending_sequence)();
    void (*save_settings)();
    void (*set_start_level)(int level);       // where the next game starts
};

// Replaces the whole table; a null entry keeps doing nothing.
void set_world_hooks(const WorldHooks& hooks);

// The world's calls, by the names of the functions they reach.
int world_play_sound(int id);
void world_level_start_screen(int restarted);
void world_ending_sequence();
void world_save_settings();
// Set-up reports each level it begins, and the won game the first level.
void world_set_start_level(int level);
