// ramps.h -- the logical palette's colour ramps, by first index; no SDL needed.
//
// Each ramp is 32 entries from bright to dark (the _UP ramps dark to
// bright). The world colours its particles with them, the renderer builds
// the palette from them.
#pragma once

enum {
    COLOR_BLACK = 0,
    RAMP_YELLOW_UP = 0,
    RAMP_BLUE_UP = 32,
    RAMP_RED = 64,
    RAMP_YELLOW = 96,
    RAMP_GREEN = 128,
    RAMP_BLUE = 160,
    RAMP_GREY_UP = 192,
    COLOR_WHITE = 255,
};
