// test_broad_phase.cpp -- the collision pass's grid broad phase against the
// full loop over every pair: the soak's million ticks (its runs, seeds,
// levels, modes, player counts and difficulties) played once with each,
// with identical world digests after every tick; and small tables where a
// swallow moves, respawns or converts objects in the middle of the pass.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/sim.h"
#include "support/soak_runs.h"
#include "world/world.h"
#include "sound/sound.h"
#include "world/world_seams.h"

namespace {

SimOptions band_options(int band)
{
    SimOptions opt;
    opt.seed = 1000 + (uint64_t)band;
    return opt;
}

class BroadPhase : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { collide_full_loop = 0; }
};

// The band's twenty soak runs one after the other, as the soak plays them
// but undrawn (the world alone), with the digest after every tick.
std::vector<uint64_t> play_band(int band, long ticks, int full_loop)
{
    std::vector<uint64_t> digests;
    digests.reserve(20 * ticks);
    collide_full_loop = full_loop;
    for (int k = 0; k < SOAK_RUNS_PER_BAND; k++) {
        const SoakRun r = soak_run(band, k);
        soak_start(r);
        SimStatus st;
        for (long t = 0; t < ticks; t++) {
            if (!sim_run(1, 0, 0, nullptr, &st)) {
                ADD_FAILURE() << "run " << r.run << ": " << st.why;
                return digests;
            }
            digests.push_back(world_digest());
        }
    }
    return digests;
}

// The full loop runs in a child forked before start-up (while the process
// has no threads), so both passes start from one and the same game and
// use both cores.
TEST_P(BroadPhase, SoakRunsGiveTheFullLoopsDigestAfterEveryTick)
{
    const int band = GetParam();
    const long ticks = soak_ticks_per_run();
    char name[] = "/tmp/tumbix-broad-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    sim_up(band_options(band));
    if (child == 0) {
        std::vector<uint64_t> full = play_band(band, ticks, 1);
        sim_down();
        size_t bytes = full.size() * sizeof full[0];
        _exit(write(fd, full.data(), bytes) == (ssize_t)bytes ? 0 : 1);
    }
    std::vector<uint64_t> grid = play_band(band, ticks, 0);
    sim_down();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<uint64_t> full(grid.size() + 1);
    ssize_t got = pread(fd, full.data(), full.size() * sizeof full[0], 0);
    close(fd);
    ASSERT_EQ(grid.size(), (size_t)(20 * ticks));
    ASSERT_EQ(got, (ssize_t)(grid.size() * sizeof grid[0]));
    for (size_t t = 0; t < grid.size(); t++)
        ASSERT_EQ(grid[t], full[t]) << "run " << band * 20 + (long)t / ticks << ", tick "
                                    << (long)t % ticks + 1;
}

INSTANTIATE_TEST_SUITE_P(LevelBands, BroadPhase, ::testing::Range(0, SOAK_LEVEL_BANDS),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return soak_band_name(i.param);
                         });

// --- Swallows in the middle of the pass -----------------------------------

struct Placed {
    int type;
    float x, y;
    char letter;
};

void place(const std::vector<Placed>& list)
{
    memset(world.objects, 0, sizeof world.objects);
    memset(world.particles, 0, sizeof world.particles);
    world.particle_next = 0;
    world.object_count = (int)list.size();
    for (int k = 0; k < world.object_count; k++) {
        Object& o = world.objects[k];
        o.type = list[k].type;
        o.live = o.saved_live = o.type == TYPE_PLAYER ? 3 : 1;
        o.x = list[k].x;
        o.y = list[k].y;
        o.link = -1;
        o.radius = type_radius(o.type);
        o.mass = type_mass(o.type);
        o.accel = world.player_accel;
        o.letter = list[k].letter;
    }
}

struct World {
    Object table[MAX_OBJECTS];
    Particle ring[MAX_PARTICLES];
    int count, next, delay;
    int rnd;  // the next world_rand(): both passes must have drawn alike
};

World pass_with(const std::vector<Placed>& list, int full_loop, int mode, int in_units = 0)
{
    collide_in_units = in_units;
    load_physics(DIFFICULTY_MEDIUM);
    world.game_mode = mode;
    world.game_state = STATE_PLAYING;
    world.player_count = 5;
    world.level = 70;
    sound_on = 0;
    world.collision_sound_delay = 0;
    place(list);
    world_srand(77);
    collide_full_loop = full_loop;
    collide_all();
    collide_full_loop = 0;
    collide_in_units = 0;
    static World w;
    memcpy(w.table, world.objects, sizeof world.objects);
    memcpy(w.ring, world.particles, sizeof world.particles);
    w.count = world.object_count;
    w.next = world.particle_next;
    w.delay = world.collision_sound_delay;
    w.rnd = world_rand();
    return w;
}

// Holes at the corner and edges throw what they swallow back inside the
// arena (and across the grid), reborn players land wherever there is room,
// and magnetic holes perish as letters or nothing. Each table is set up so
// that an object moved by an early row meets partners in later rows.
TEST(BroadPhaseSwallow, MovedRespawnedAndConvertedObjectsMeetTheSamePartners)
{
    std::vector<Placed> crowd;
    for (int k = 0; k < 5; k++)
        crowd.push_back({TYPE_PLAYER, 20.0f + 140 * k, 30.0f + 90 * k, ' '});
    // Players half outside the arena beside holes: swallowed, put back
    // inside, reborn elsewhere.
    crowd.push_back({TYPE_BLACK_HOLE, 8, 200, ' '});
    crowd.push_back({TYPE_PLAYER, -4, 205, ' '});
    crowd.push_back({TYPE_MAGNETIC_HOLE, 630, 430, ' '});
    crowd.push_back({TYPE_BALL, 642, 436, ' '});
    crowd.push_back({TYPE_MAGNETIC_HOLE, 320, 4, ' '});
    crowd.push_back({TYPE_LETTER, 322, -6, 'T'});
    // A dense heap of balls, bigs and lunatics round a hole in mid-arena.
    for (int k = 0; k < 120; k++)
        crowd.push_back({k % 7 == 3 ? TYPE_BBALL : k % 5 == 0 ? TYPE_LUNATIC : TYPE_BALL,
                         300.0f + (float)((k * 37) % 90), 180.0f + (float)((k * 53) % 80), ' '});
    crowd.push_back({TYPE_MAGNETIC_HOLE, 340, 220, ' '});
    crowd.push_back({TYPE_BLACK_HOLE, 360, 210, ' '});
    crowd.push_back({TYPE_APPLEPOLISHER, 330, 200, ' '});
    crowd.push_back({TYPE_INSPECTOR, 320, 230, ' '});
    for (int k = 0; k < 60; k++)
        crowd.push_back({TYPE_PLAYER, 5.0f + (float)((k * 71) % 640), 5.0f + (float)((k * 29) % 440), ' '});
    for (int mode : {MODE_COOPERATIVE, MODE_DEATH_MATCH}) {
        for (size_t n : {size_t(14), size_t(60), crowd.size()})
        for (int units : {0, 1}) {
            std::vector<Placed> list(crowd.begin(), crowd.begin() + (long)n);
            World full = pass_with(list, 1, mode);
            World grid = pass_with(list, 0, mode, units);
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << n << " objects, units "
                                            << units);
            EXPECT_EQ(grid.count, full.count);
            EXPECT_EQ(memcmp(grid.table, full.table, sizeof full.table), 0);
            EXPECT_EQ(memcmp(grid.ring, full.ring, sizeof full.ring), 0);
            EXPECT_EQ(grid.next, full.next);
            EXPECT_EQ(grid.delay, full.delay);
            EXPECT_EQ(grid.rnd, full.rnd);
            // The table did have swallows in it.
            int swallowed = 0;
            for (size_t k = 0; k < n; k++)
                swallowed += full.table[k].live == 0 || full.table[k].type != list[k].type;
            EXPECT_GT(swallowed, 0);
        }
    }
}

// The pairs the integer verdict is least sure of: partners at their reach
// and a hair either side of it, and a unit or two off, in every direction,
// from fractional positions. Each pair stands alone; the grid, with and
// without the integer verdict, must bounce exactly the pairs the full loop
// bounces, by exactly as much.
TEST(BroadPhaseRim, PairsAtTheirReachMeetAsInTheFullLoop)
{
    const int types[] = {TYPE_BALL, TYPE_LUNATIC, TYPE_BBALL, TYPE_APPLEPOLISHER, TYPE_INSPECTOR};
    const float offsets[] = {0.0f, 1e-4f, -1e-4f, 0.01f, -0.01f, 0.5f, -0.5f, 1.9f, -1.9f, 2.1f, -2.1f};
    const float angles[] = {0.0f, 0.3f, 0.785398f, 1.2f, 1.5707964f, 2.5f, 3.3f, 4.4f, 5.9f};
    std::vector<Placed> list;
    int n = 0;
    for (int a : types)
        for (int b : types)
            for (float off : offsets)
                for (float angle : angles) {
                    // A grid of stations 96 units apart, far enough that
                    // no two pairs meet; a little off whole units.
                    const int station = n++;
                    const float x = 40.0f + (float)(station % 6) * 96.0f + 0.37f * (float)(station % 5);
                    const float y = 40.0f + (float)((station / 6) % 4) * 96.0f + 0.61f * (float)(station % 3);
                    const float reach = (float)(type_radius(a) + type_radius(b)) + off;
                    list.push_back({a, x, y, ' '});
                    list.push_back({b, x + reach * std::cos(angle), y + reach * std::sin(angle), ' '});
                    if (list.size() >= 96) {
                        for (int mode : {MODE_COOPERATIVE, MODE_DEATH_MATCH}) {
                            World full = pass_with(list, 1, mode);
                            for (int units : {0, 1}) {
                                World grid = pass_with(list, 0, mode, units);
                                SCOPED_TRACE(testing::Message() << "station " << station << ", units " << units);
                                ASSERT_EQ(memcmp(grid.table, full.table, sizeof full.table), 0);
                                ASSERT_EQ(grid.delay, full.delay);
                            }
                        }
                        list.clear();
                    }
                }
}

}  // namespace
