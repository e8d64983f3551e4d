// hooks.cpp -- the world's outward calls, through the table the shell registers.
#include "hooks.h"

// Forwards the world's calls through one file-local table that starts out all null, each wrapper
// testing its pointer before the call.
static WorldHooks hooks = {};

void set_world_hooks(const WorldHooks& h)
{
    // A copy, so the caller's table need not outlive the call.
    hooks = h;
}

int world_play_sound(int id)
{
    return hooks.play_sound ? hooks.play_sound(id) : -1;
}

void world_level_start_screen(int restarted)
{
    if (hooks.level_start_screen)
        hooks.level_start_screen(restarted);
}

void world_ending_sequence()
{
    if (hooks.ending_sequence)
        hooks.ending_sequence();
}

void world_save_settings()
{
    if (hooks.save_settings)
        hooks.save_settings();
}

void world_set_start_level(int level)
{
    if (hooks.set_start_level)
        hooks.set_start_level(level);
}
