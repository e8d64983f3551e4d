// main_loop.cpp -- the ticker. Every pass is one 40 000 microsecond tick:
// input, world step, frame. A late tick advances the world undrawn; a long
// blocking screen sets resync_timer and the schedule restarts from now.
#include "main_loop.h"

#include "../frontend/input.h"
#include "../frontend/keys_file.h"
#include "../frontend/menu.h"
#include "../frontend/settings.h"
#include "compose.h"
#include "../session/netplay.h"
#include "../world/hooks.h"
#include "../world/world.h"
#include "../platform/tick_clock.h"

long tick_start = 0;
int tick_skip_poll = 0;
long ticks_late = 0;

static long micros_against_schedule()
{
    return clock_micros_against(&tick_start);
}

int frame_and_timing(void (*draw)(int))
{
    long now = micros_against_schedule();
    long remaining = tick_start + TICK_US - now;
    int drawn = (remaining > 0 || resync_timer) ? 1 : 0;
    if (!drawn)
        ticks_late++;
    draw(drawn);

    now = micros_against_schedule();
    remaining = tick_start + TICK_US - now;
    if (resync_timer) {
        remaining = TICK_US;
        clock_sleep_us(TICK_US);
    } else if (remaining > 0) {
        clock_sleep_us(remaining);
    }
    tick_start = now + remaining;

    now = clock_micros();
    if (resync_timer) {
        tick_start = now;
        resync_timer = 0;
        poll_input();
        tick_skip_poll = 1;
    }
    return drawn;
}

void main_loop_begin()
{
    load_settings();
    load_keys();
    menu_enter();
    tick_start = clock_micros();
    tick_skip_poll = 0;
}

void main_loop_tick()
{
    if (!tick_skip_poll)
        poll_input();
    tick_skip_poll = 0;
    // A network game on rollback runs its own ticks (guesses, re-runs,
    // their events); otherwise the tick asked for its sounds, screens and
    // saves, and they happen now.
    if (!netplay_run_tick()) {
        tick_step();
        world_run_events();
    }
    netplay_after_tick();
    frame_and_timing(draw_frame);
}

void main_loop()
{
    main_loop_begin();
    for (;;)
        main_loop_tick();
}
