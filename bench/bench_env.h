// bench_env.h -- bringing the game up once for a benchmark: dummy video
// and audio drivers, a window of the picture's own size, virtual time, the
// pad's devices ignored. Start-up
// loads font/ and sounds/, so run benchmarks from the build directory.
#pragma once

#include <cstdlib>

#include "platform/pad.h"
#include "shell/startup.h"
#include "platform/tick_clock.h"

inline void bench_game_up()
{
    static int up = 0;
    if (up)
        return;
    up = 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Start-up would blow the window up to fit the dummy driver's desktop,
    // and the software renderer would then scale every flip to 960 x 720:
    // a cost of the renderer under the dummy driver, not of the game (a
    // desktop scales on its graphics card). The flip measured is 1:1.
    setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);
    clock_use_fake(0);
    pad_set_device_input(0);
    startup();
}
