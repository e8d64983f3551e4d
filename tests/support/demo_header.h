// demo_header.h -- the header of a plain recorded game for tests that make
// demos by hand: this version, five players' settings, every player's key
// the up button and no second keys.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/buttons.h"
#include "platform/version.h"
#include "session/demo.h"

inline DemoHeader sample_demo_header(uint32_t seed)
{
    DemoHeader h = {};
    snprintf(h.version, sizeof h.version, "%s", TUMBIX_VERSION);
    h.start.seed = seed;
    h.start.settings = NetSettings{5, 2, 1, 1, 2, {0, 0, 0, 0, 0}, 1};
    for (auto& row : h.start.keys)
        for (int32_t& b : row)
            b = BUTTON_UP;
    for (auto& row : h.start.alt_keys)
        for (int32_t& b : row)
            b = -1;
    return h;
}
