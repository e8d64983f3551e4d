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
#include "support/soak_runs.h"
#include "world/world.h"

namespace {

constexpr int DRAW_EVERY = 16;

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

TEST_P(Soak, RandomButtonsBreakNoInvariant)
{
    const int band = GetParam();
    const long ticks = soak_ticks_per_run();
    long total = 0;
    for (int k = 0; k < SOAK_RUNS_PER_BAND; k++) {
        const SoakRun r = soak_run(band, k);
        soak_start(r);

        SimStatus st;
        int ok = sim_run(ticks, DRAW_EVERY, 0, nullptr, &st);
        ASSERT_TRUE(ok) << "run " << r.run << " (level " << r.level << ", "
                        << (r.mode ? "coop" : "dm") << ", " << r.players
                        << " players, difficulty " << r.difficulty << ", seed " << r.seed
                        << "): " << st.why << " after tick " << st.ticks;
        total += ticks;
    }
    EXPECT_EQ(total, 20 * ticks);
}

INSTANTIATE_TEST_SUITE_P(LevelBands, Soak, ::testing::Range(0, SOAK_LEVEL_BANDS),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return soak_band_name(i.param);
                         });

}  // namespace
