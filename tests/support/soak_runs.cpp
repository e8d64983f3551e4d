// soak_runs.cpp -- see soak_runs.h.
#include "soak_runs.h"

#include <cstdio>
#include <cstdlib>

#include "sim/sim.h"
#include "world/world.h"

// Turns a band and a run number into a repeatable game: soak_run derives the settings by
// arithmetic alone, and soak_start seeds both random streams before the game starts, so start-up
// draws repeat too.
long soak_ticks_per_run()
{
    const long ticks = 5000;
    const char* scale = getenv("TUMBIX_SOAK_SCALE");
    long percent = scale ? atol(scale) : 100;
    // atol gives 0 for text that is not a number, which also falls back to 100.
    if (percent <= 0)
        percent = 100;
    long t = ticks * percent / 100;
    return t < 1 ? 1 : t;
}

SoakRun soak_run(int band, int k)
{
    SoakRun r;
    // Band 3, k = 7 gives run 67, level 33, death match, 3 players and difficulty 3.
    r.run = band * SOAK_RUNS_PER_BAND + k;
    r.level = band * 10 + k / 2;
    r.mode = k % 2 ? MODE_DEATH_MATCH : MODE_COOPERATIVE;
    r.players = 1 + r.run % 5;
    r.difficulty = (r.run / 5) % 5;
    r.seed = 0x50a4ULL * 1000 + (uint64_t)r.run;
    return r;
}

void soak_start(const SoakRun& r)
{
    sim_use_random(r.seed);
    world_srand((unsigned)r.seed);
    sim_start_game(r.mode, r.players, r.difficulty, r.level);
}

std::string soak_band_name(int band)
{
    char name[32];
    snprintf(name, sizeof name, "levels_%02d_to_%02d", band * 10, band * 10 + 9);
    return name;
}
