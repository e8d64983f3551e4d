// test_world_state.cpp -- the world's state is one value: a copy taken in
// the middle of a game and put back replays the rest exactly, the reset
// gives the start-up state back, and the digest sees what the world is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/hooks.h"
#include "world/world.h"

namespace {

// Taken before main, before any test has touched the world.
const uint64_t digest_at_start_up = world_state_digest();

struct GameCase {
    const char* name;
    int mode;
    int players;
    int level;
};

// Control records from a generator of their own, a different one per
// tick, so that the copy must hold the players' last records too.
void play(long ticks, uint32_t* pad)
{
    for (long t = 0; t < ticks; t++) {
        for (int p = 0; p < world.player_count; p++) {
            *pad = *pad * 1103515245u + 12345u;
            world.controls[p] = (*pad >> 8) & 1 ? Control{1, (int32_t)((*pad >> 16) % 9)}
                                                 : Control{2, (int32_t)((*pad >> 16) % 8)};
        }
        world_tick();
    }
}

void start(const GameCase& c)
{
    reset_test_world(5);
    reset_world_extras();
    set_world_hooks(WorldHooks{});  // nothing outside the world takes part
    world.game_mode = c.mode;
    world.player_count = c.players;
    world.level = c.level;
    world.game_state = STATE_PLAYING;
    level_setup();
}

class SaveRestore : public ::testing::TestWithParam<GameCase> {};

TEST_P(SaveRestore, TheRestoredWorldPlaysTheSameFuture)
{
    TempDir tmp;
    start(GetParam());
    uint32_t pad = 99;
    play(700, &pad);

    static WorldState saved;
    saved = world;
    const uint32_t pad_at_save = pad;
    const uint64_t digest_at_save = world_state_digest();

    play(900, &pad);
    const uint64_t first_run = world_state_digest();
    ASSERT_NE(first_run, digest_at_save);  // the game went on

    world = saved;
    EXPECT_EQ(world_state_digest(), digest_at_save);
    pad = pad_at_save;
    play(900, &pad);
    EXPECT_EQ(world_state_digest(), first_run);
}

INSTANTIATE_TEST_SUITE_P(Games, SaveRestore,
                         ::testing::Values(GameCase{"cooperative", MODE_COOPERATIVE, 3, 60},
                                           GameCase{"death_match", MODE_DEATH_MATCH, 4, 0},
                                           GameCase{"final_level", MODE_COOPERATIVE, 1, 99}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorldState, ResetGivesBackTheStartUpState)
{
    TempDir tmp;
    start(GameCase{"", MODE_DEATH_MATCH, 5, 0});
    world.difficulty = DIFFICULTY_NIGHTMARE;
    uint32_t pad = 3;
    play(300, &pad);
    ASSERT_NE(world_state_digest(), digest_at_start_up);

    world_reset();
    EXPECT_EQ(world_state_digest(), digest_at_start_up);
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(world.object_count, 8);
    EXPECT_EQ(world.random.front, 0);  // never seeded: all zeros
}

// One random draw, one control record or one particle's life is enough
// for two worlds to part: the digest must see each kind of field.
TEST(WorldState, DigestSeesEveryKindOfField)
{
    reset_test_world(1);
    const uint64_t base = world_state_digest();
    const struct {
        const char* name;
        void (*change)();
    } cases[] = {
        {"a random draw", [] { world_rand(); }},
        {"a control record", [] { world.controls[4].buttons = 3; }},
        {"the last object's letter", [] { world.objects[MAX_OBJECTS - 1].letter = 'T'; }},
        {"the last particle", [] { world.particles[MAX_PARTICLES - 1].life = 1; }},
        {"the physics table", [] { world.player_accel = 2.0f; }},
        {"a live count", [] { world.live_count[TYPE_LUNATIC] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static WorldState saved;
        saved = world;
        c.change();
        EXPECT_NE(world_state_digest(), base);
        world = saved;
        EXPECT_EQ(world_state_digest(), base);
    }
}

// The digest the machines of a network game compare leaves the particle
// ring out, yet must keep the value it had when it was taken of a copy
// with the ring cleared: a game played in the middle has live particles,
// and the particles' changes must not reach it while the rest's do.
TEST(WorldState, DigestWithoutParticlesIsThatOfTheWorldWithItsRingCleared)
{
    reset_test_world(1);
    uint32_t pad = 7;
    play(300, &pad);
    world.particles[17] = Particle{40, 50, -3, 2, 9, 4};  // some live, wherever the play left the ring
    world.particle_next = 18;

    static WorldState cleared;
    cleared = world;
    memset(cleared.particles, 0, sizeof cleared.particles);
    cleared.particle_next = 0;
    static WorldState saved;
    saved = world;
    const uint64_t left_out = world_state_digest(WITHOUT_PARTICLES);
    world = cleared;
    EXPECT_EQ(world_state_digest(WITH_PARTICLES), left_out);
    world = saved;

    world.particles[MAX_PARTICLES - 1].colour ^= 1;
    world.particle_next++;
    EXPECT_EQ(world_state_digest(WITHOUT_PARTICLES), left_out) << "a particle reached it";
    EXPECT_NE(world_state_digest(WITH_PARTICLES), world_state_digest(WITHOUT_PARTICLES));
    world.random.front ^= 1;
    EXPECT_NE(world_state_digest(WITHOUT_PARTICLES), left_out) << "the rest must still count";
    world = saved;
}

}  // namespace
