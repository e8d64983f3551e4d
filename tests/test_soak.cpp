// test_soak.cpp -- a million simulated ticks of random buttons through the
// game's real code: both modes, one to five players, every difficulty and
// every level from 0 to 99. No invariant may break and nothing may crash.
//
// The work is cut into one test per band of levels, so CTest can spread it
// over the cores and a failure names a small range. Each run is a fresh
// "START GAME" with its own seed; most ticks run late and undrawn (one in
// sixteen is drawn), so the whole soak takes a few minutes, not hours, yet
// every blocking screen, crawl and pause still runs through the real code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sim/sim.h"
#include "world/world.h"

namespace {

constexpr int LEVEL_BANDS = 10;       // 10 tests of 10 levels each
constexpr long TICKS_PER_RUN = 5000;  // 200 s of play each
constexpr int DRAW_EVERY = 16;

// TUMBIX_SOAK_SCALE (a percentage, default 100) shortens or lengthens the
// runs, e.g. for a slow sanitizer build.
long ticks_per_run()
{
    const char* scale = getenv("TUMBIX_SOAK_SCALE");
    long percent = scale ? atol(scale) : 100;
    if (percent <= 0)
        percent = 100;
    long t = TICKS_PER_RUN * percent / 100;
    return t < 1 ? 1 : t;
}

class Soak : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        SimOptions opt;
        opt.seed = 1000 + (uint64_t)GetParam();
        sim_up(opt);
    }
    void TearDown() override { sim_down(); }
};

// Band b covers levels 10b .. 10b+9, each in both modes; the player count
// and the difficulty walk through all 25 pairs across the band's 20 runs
// and the neighbouring bands.
TEST_P(Soak, RandomButtonsBreakNoInvariant)
{
    const int band = GetParam();
    const long ticks = ticks_per_run();
    long total = 0;
    for (int k = 0; k < 20; k++) {
        int lvl = band * 10 + k / 2;
        int mode = k % 2 ? MODE_DEATH_MATCH : MODE_COOPERATIVE;
        int run = band * 20 + k;
        int players = 1 + run % 5;
        int diff = (run / 5) % 5;
        uint64_t seed = 0x50a4ULL * 1000 + (uint64_t)run;
        sim_use_random(seed);
        srand((unsigned)seed);
        sim_start_game(mode, players, diff, lvl);

        SimStatus st;
        int ok = sim_run(ticks, DRAW_EVERY, 0, nullptr, &st);
        ASSERT_TRUE(ok) << "run " << run << " (level " << lvl << ", "
                        << (mode ? "coop" : "dm") << ", " << players << " players, difficulty "
                        << diff << ", seed " << seed << "): " << st.why << " after tick "
                        << st.ticks;
        total += ticks;
    }
    EXPECT_EQ(total, 20 * ticks);
}

INSTANTIATE_TEST_SUITE_P(LevelBands, Soak, ::testing::Range(0, LEVEL_BANDS),
                         [](const ::testing::TestParamInfo<int>& i) {
                             char name[32];
                             snprintf(name, sizeof name, "levels_%02d_to_%02d", i.param * 10,
                                      i.param * 10 + 9);
                             return std::string(name);
                         });

}  // namespace
