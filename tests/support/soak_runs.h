// soak_runs.h -- the soak's plan, shared by the soak and the tests that
// replay it: ten bands of ten levels, twenty runs a band, each run with its
// own level, mode, player count, difficulty and seed.
#pragma once

#include <cstdint>
#include <string>

constexpr int SOAK_LEVEL_BANDS = 10;       // 10 tests of 10 levels each
constexpr int SOAK_RUNS_PER_BAND = 20;

// Ticks of each run: 5000 (200 s of play), scaled by TUMBIX_SOAK_SCALE (a
// percentage, default 100), e.g. for a slow sanitizer build.
long soak_ticks_per_run();

// Run k of band b covers level 10b + k/2 in both modes; the player count
// and the difficulty walk through all 25 pairs across the band's runs and
// the neighbouring bands.
struct SoakRun {
    int run;  // its number over all bands
    int level, mode, players, difficulty;
    uint64_t seed;
};
SoakRun soak_run(int band, int k);

// Seeds the button stream and world_rand() with the run's seed and starts its
// game ("START GAME"); the simulator must be up.
void soak_start(const SoakRun& r);

// "levels_00_to_09" and so on: the test name of a band.
std::string soak_band_name(int band);
