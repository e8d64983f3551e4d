// test_stale_state.cpp -- a new game must not inherit what an earlier,
// larger or longer game left in the object table and the control records.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/world.h"

namespace {

class StaleState : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
    }
    TempDir tmp;  // level set-up may save the settings here
};

// After a five-player game, slot 4 still holds player 5 with a toolkit.
// A ball hatched there in a one-player game must not carry it: its first
// touch would take the player's mass.
TEST_F(StaleState, ANewBallInAFormerPlayerSlotHasNoToolkit)
{
    world.player_count = 1;
    put_player(0, 100, 100);
    for (int s = 1; s < 4; s++)
        put_object(s, TYPE_BALL, 0, 0);
    Object& old = put_object(4, TYPE_PLAYER, 0, 0);
    old.live = 0;
    old.has_toolkit = 1;
    create_object(TYPE_BALL);
    ASSERT_EQ(world.objects[4].type, TYPE_CREATOR);
    EXPECT_EQ(world.objects[4].has_toolkit, 0);
    for (int t = 0; t < 60 && world.objects[4].type == TYPE_CREATOR; t++)
        hatch_creator(4);
    ASSERT_EQ(world.objects[4].type, TYPE_BALL);

    Object& p = world.objects[0];
    p.mass = 9.5f;
    player_contact(0, 4);
    EXPECT_FLOAT_EQ(p.mass, 9.5f);  // the touch took nothing
}

// A player reborn in its own slot keeps its record's score, as before.
TEST_F(StaleState, APlayersOwnRecordKeepsItsScore)
{
    world.player_count = 2;
    Object& p = put_player(1, 200, 200);
    p.score = 321;
    respawn_player(1);
    EXPECT_EQ(world.objects[1].score, 321);
}

// Level 98 left a bonus letter in the slot the boss takes on level 99.
TEST_F(StaleState, TheApplepolisherCarriesNoLetter)
{
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        world.player_count = n;
        world.level = 99;
        world.objects[n].letter = 'S';
        level_setup();
        ASSERT_EQ(world.objects[n].type, TYPE_APPLEPOLISHER);
        EXPECT_EQ(world.objects[n].letter, ' ');

        Object& p = put_player(0, 100, 100);
        int score = p.score;
        player_contact(0, n);
        EXPECT_EQ(p.has_toolkit, 0);
        EXPECT_EQ(p.score, score + (world.game_mode == MODE_COOPERATIVE ? 1 : 0));
    }
}

// A live player record above player_count, with a control record left
// from a five-player game, must neither move nor draw random numbers.
TEST_F(StaleState, OnlyThePlayersInTheGameAreSteered)
{
    world.player_count = 1;
    put_player(0, 300, 200);
    Object& stale = put_player(3, 100, 100);
    stale.type = TYPE_PLAYER;
    world.controls[0] = {1, 0};
    world.controls[3] = {1, 8};
    world_srand(7);
    int expected = world_rand();
    world_srand(7);
    apply_controls();
    EXPECT_EQ(stale.vx, 0);
    EXPECT_EQ(stale.vy, 0);
    EXPECT_EQ(world.particle_next, 0);  // no exhaust from an empty spot
    EXPECT_EQ(world_rand(), expected);

    // The players of the game are still steered.
    world.controls[0] = {1, 8};
    apply_controls();
    EXPECT_NE(world.objects[0].vy, 0);
}

}  // namespace
