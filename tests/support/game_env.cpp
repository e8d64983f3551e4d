// game_env.cpp -- see game_env.h.
#include "game_env.h"

#include "world/hooks.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "platform/pad.h"
#include "shell/startup.h"
#include "sim/sim.h"
#include "platform/tick_clock.h"
#include "world/world.h"
#include "sound/sound.h"
#include "platform/platform_seams.h"

void game_env_up()
{
    sim_headless_env();
    pad_release_all();
    pad_set_update_hook(nullptr);
    shutdown_done = 0;
    sound_available = 1;  // as at program start: sound_init decides
    startup();
    world_srand(1);
}

void game_env_down()
{
    shutdown();
}

void reset_test_world(unsigned seed)
{
    world_reset();
    world.object_count = 0;  // an empty table, not the start-up one
    sound_on = 0;
    clock_use_fake(0);
    pad_set_device_input(0);
    pad_release_all();
    register_hooks();  // the world's calls reach the game, as after start-up
    world_drop_events();  // nothing asked for by an earlier test
    world_srand(seed);
}

unsigned read_pixel(SDL_Surface* s, int x, int y)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    const Uint16* row = (const Uint16*)((const Uint8*)s->pixels + y * s->pitch);
    unsigned v = row[x];
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return v;
}

void poll_for_tick()
{
    poll_input();
    take_controls();
}
