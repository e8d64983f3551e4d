// digest.cpp -- the replay digests, the game's own state digests.
#include "../frontend/state_digest.h"
#include "sim.h"

int sim_clamp_count(int n, int max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

uint64_t table_digest() { return state_table_digest(); }
uint64_t world_digest() { return state_world_digest(); }
