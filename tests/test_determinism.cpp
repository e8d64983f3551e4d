// test_determinism.cpp -- a seed and a stream of control records replay a
// game exactly: the whole object table comes out bit for bit the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/world.h"

namespace {

// Each parameter set is played twice from seed 77 and once from seed 78, for 10000 ticks each.
// run_game sets up the global world, feeds it generated controls and copies the end state into a
// Snapshot, so the next run can reuse that world. The test then compares the snapshots, the two
// tables byte by byte, so any padding inside an element counts too.
struct Snapshot {
    Object objects[MAX_OBJECTS];
    Particle particles[MAX_PARTICLES];
    int object_count;
    int level;
    int particle_next;
};

struct ReplayCase {
    const char* name;
    int mode;
    int players;
    int level;
};

// The control records come from a generator of their own, so the replay
// does not depend on the world's random stream.
void run_game(const ReplayCase& c, unsigned seed, Snapshot* out)
{
    TempDir tmp;
    reset_test_world(seed);
    reset_world_extras();
    world.game_mode = c.mode;
    world.player_count = c.players;
    world.level = c.level;
    world.game_state = STATE_PLAYING;
    level_setup();
    // Set again so that the ticks start in STATE_PLAYING whatever level_setup leaves there.
    world.game_state = STATE_PLAYING;
    // The same start value in every run: seeds 77 and 78 get identical controls, so only the
    // world's seed can make their tables differ.
    uint32_t pad = 12345;
    for (int t = 0; t < 10000; t++) {
        for (int p = 0; p < c.players; p++) {
            pad = pad * 1103515245u + 12345u;
            // The record kind swaps every 20 ticks, with neighbouring players in opposite phase:
            // at t = 0 player 0 gets kind 1 and player 1 kind 2, at t = 20 the reverse.
            if ((t / 20 + p) % 2 == 0)
                world.controls[p] = {1, (int32_t)((pad >> 16) % 9)};
            else
                world.controls[p] = {2, (int32_t)((pad >> 16) % 8)};
        }
        world_tick();
    }
    memcpy(out->objects, world.objects, sizeof world.objects);
    memcpy(out->particles, world.particles, sizeof world.particles);
    out->object_count = world.object_count;
    out->level = world.level;
    out->particle_next = world.particle_next;
}

class Replay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, SameSeedSameTable)
{
    // Static storage keeps three full tables off the stack.
    static Snapshot a, b, c;
    run_game(GetParam(), 77, &a);
    run_game(GetParam(), 77, &b);
    EXPECT_EQ(memcmp(a.objects, b.objects, sizeof a.objects), 0);
    EXPECT_EQ(memcmp(a.particles, b.particles, sizeof a.particles), 0);
    EXPECT_EQ(a.object_count, b.object_count);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.particle_next, b.particle_next);

    // Guards against an empty pass: if the seed had no effect on the table, the equalities above
    // would hold trivially.
    run_game(GetParam(), 78, &c);
    EXPECT_NE(memcmp(a.objects, c.objects, sizeof a.objects), 0);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Games, Replay,
                         ::testing::Values(ReplayCase{"cooperative", MODE_COOPERATIVE, 2, 45},
                                           ReplayCase{"cooperative_late", MODE_COOPERATIVE, 5, 85},
                                           ReplayCase{"death_match", MODE_DEATH_MATCH, 4, 0},
                                           ReplayCase{"final_level", MODE_COOPERATIVE, 1, 99}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
