// hooks.h -- the world's only ways out: what a tick asks of the rest of
// the game, kept as events and handed on through a table the shell fills
// in at start-up.
//
// The simulation knows nothing of sound devices, screens or files. Where a
// rule needs one (a sound on a hit, the level-start screen, the ending, the
// save at the save levels, the level the next game starts at) it adds an
// event to world_events, in the order the rules ask. Nothing leaves the
// world during a tick: a tick is a plain step, which a network game may
// run again with other buttons, and whoever runs the step decides which
// events happen (world_run_events for all of them, right after the tick).
// Until something is registered, every hook does nothing, so the world
// links and runs alone.
#pragma once

#include <cstdint>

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

enum {
    WORLD_EVENT_SOUND = 1,         // arg: the sound id
    WORLD_EVENT_LEVEL_START = 2,   // arg: 1 when the level restarts
    WORLD_EVENT_ENDING = 3,
    WORLD_EVENT_SAVE_SETTINGS = 4,
    WORLD_EVENT_START_LEVEL = 5,   // arg: the level
};

struct WorldEvent {
    int32_t kind;
    int32_t arg;
};

// More than a tick can ask for: a sound per object destroyed or hatched
// and a few screens. Past it sounds are dropped (and counted), never a
// screen or a save.
constexpr int MAX_WORLD_EVENTS = 1024;

struct WorldEvents {
    int count;
    long sounds_dropped;
    WorldEvent list[MAX_WORLD_EVENTS];
};

// The events asked for since they were last run or dropped, oldest first.
extern WorldEvents world_events;

// The rules' calls, by the names of the functions they reach.
void world_play_sound(int id);
void world_level_start_screen(int restarted);
void world_ending_sequence();
void world_save_settings();
// Set-up reports each level it begins, and the won game the first level.
void world_set_start_level(int level);

// Screens, the ending, saves and the start level wait for the others'
// buttons in a network game: only a sound may happen on a guess.
inline int world_event_is_sound(const WorldEvent& e) { return e.kind == WORLD_EVENT_SOUND; }
// One event through the hooks.
void world_run_event(const WorldEvent& e);
// Every pending event in order; none is pending afterwards.
void world_run_events();
void world_drop_events();
