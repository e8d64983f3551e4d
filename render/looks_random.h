// looks_random.h -- the random stream of what is only looked at: the star
// field and the intro's and ending's jets and bursts.
//
// It is a generator of its own, so that a machine that draws, skips or
// plays a crawl differently (another window, no window, a late frame)
// never shifts the world's stream; the world's numbers decide what
// happens next and must be the same on every machine of a network game.
#pragma once

#include <cstdint>

#include "../world/random.h"

extern RandomState looks_random;

inline void looks_srand(uint32_t seed) { random_seed(&looks_random, seed); }
inline int looks_rand() { return random_next(&looks_random); }
// The exhaust's turn away from straight back, as the world's own jets
// turn, but from the looks stream: up to 22 degrees either way.
float looks_exhaust_spread();
