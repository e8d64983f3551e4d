// bench_env.h -- bringing the game up once for a benchmark, headless as
// the simulator runs it. Start-up loads font/ and sounds/, so run
// benchmarks from the build directory.
#pragma once

#include <cstdlib>

#include "shell/startup.h"
#include "sim/sim.h"

inline void bench_game_up()
{
    static int up = 0;
    if (up)
        return;
    up = 1;
    // The flip measured is 1:1: a stretched one would be the dummy
    // driver's software renderer, not the game (a desktop scales on its
    // graphics card).
    sim_headless_env();
    startup();
    // Down again at exit, as the game goes down, the audio device first:
    // left open, SDL's audio thread goes on calling into the mixer while
    // exit takes the libraries apart, and now and then calls address 0.
    std::atexit(shutdown);
}
