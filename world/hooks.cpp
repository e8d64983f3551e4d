// hooks.cpp -- the world's events, and the table of hooks that carries them
// out.
#include "hooks.h"

static WorldHooks hooks = {};
WorldEvents world_events;

void set_world_hooks(const WorldHooks& h)
{
    // A copy, so the caller's table need not outlive the call.
    hooks = h;
}

static void add_event(int kind, int arg)
{
    WorldEvents& e = world_events;
    // The last places are kept for what must not be lost.
    const int room = kind == WORLD_EVENT_SOUND ? MAX_WORLD_EVENTS - 8 : MAX_WORLD_EVENTS;
    if (e.count >= room) {
        if (kind == WORLD_EVENT_SOUND)
            e.sounds_dropped++;
        return;
    }
    e.list[e.count].kind = kind;
    e.list[e.count].arg = arg;
    e.count++;
}

void world_play_sound(int id) { add_event(WORLD_EVENT_SOUND, id); }
void world_level_start_screen(int restarted) { add_event(WORLD_EVENT_LEVEL_START, restarted); }
void world_ending_sequence() { add_event(WORLD_EVENT_ENDING, 0); }
void world_save_settings() { add_event(WORLD_EVENT_SAVE_SETTINGS, 0); }
void world_set_start_level(int level) { add_event(WORLD_EVENT_START_LEVEL, level); }

void world_run_event(const WorldEvent& e)
{
    switch (e.kind) {
    case WORLD_EVENT_SOUND:
        if (hooks.play_sound)
            hooks.play_sound(e.arg);
        break;
    case WORLD_EVENT_LEVEL_START:
        if (hooks.level_start_screen)
            hooks.level_start_screen(e.arg);
        break;
    case WORLD_EVENT_ENDING:
        if (hooks.ending_sequence)
            hooks.ending_sequence();
        break;
    case WORLD_EVENT_SAVE_SETTINGS:
        if (hooks.save_settings)
            hooks.save_settings();
        break;
    case WORLD_EVENT_START_LEVEL:
        if (hooks.set_start_level)
            hooks.set_start_level(e.arg);
        break;
    default:
        break;
    }
}

void world_run_events()
{
    // A screen run here may start a level and so add events of its own:
    // they run too, after the ones before them.
    for (int k = 0; k < world_events.count; k++)
        world_run_event(world_events.list[k]);
    world_events.count = 0;
}

void world_drop_events()
{
    world_events.count = 0;
}
