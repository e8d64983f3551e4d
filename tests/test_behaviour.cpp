// test_behaviour.cpp -- homing, magnetic pull, toolkits, letters and links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/world.h"

namespace {

// Checks single rules of the world by placing objects by hand, calling one step such as
// home_on_player, player_contact or apply_forces, and reading the fields afterwards. The Object
// references point into the world's table, so they show the changes directly. Tests of random
// effects seed world_rand, draw the expected numbers themselves, then seed again so that the game
// draws the same ones. Table-driven tests reset the world for each case.
class Behaviour : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
    }
};

TEST_F(Behaviour, HomingGoesForTheNearestEligiblePlayer)
{
    // From the ball, player 0 is about 403 away, player 1 only 50 and player 2 exactly 250. Were
    // the grace period not respected, player 1 would win.
    world.player_count = 3;
    put_player(0, 100, 100);
    put_player(1, 400, 300).timer = 7;  // in its grace period: ignored
    put_player(2, 600, 100);
    Object& b = put_object(3, TYPE_BALL, 450, 300);
    home_on_player(3);
    // Nearest eligible: player 2 at (600, 100).
    float dx = 150, dy = -200;
    // (150, -200) has length 250, so scaled to 1.2 it is (0.72, -0.96). The ball starts at rest,
    // which makes its velocity equal to the push.
    set_length(&dx, &dy, 1.2f);
    EXPECT_FLOAT_EQ(b.vx, dx);
    EXPECT_FLOAT_EQ(b.vy, dy);
}

TEST_F(Behaviour, HomingTiesKeepTheLowerSlot)
{
    world.player_count = 2;
    put_player(0, 200, 100);
    put_player(1, 200, 300);
    Object& b = put_object(2, TYPE_BALL, 200, 200);
    home_on_player(2);
    // Both players are 100 away, one above and one below; the negative sign shows that slot 0,
    // above, was chosen.
    EXPECT_FLOAT_EQ(b.vy, -1.2f);
}

struct CentreCase {
    const char* name;
    int type;
    int live;
    int timer;
    float x, y;
};

TEST_F(Behaviour, WithNobodyToChaseEverythingHeadsForTheCentre)
{
    // The first three targets stand about 184 from the ball, well in reach, so only their state
    // rules them out. The last is an eligible player about 742 away, so only distance does.
    const CentreCase cases[] = {
        {"dead", TYPE_PLAYER, 0, 0, 500, 300},
        {"hatching", TYPE_CREATOR, 0, 20, 500, 300},
        {"grace", TYPE_PLAYER, 3, 100, 500, 300},
        {"640 or more away", TYPE_PLAYER, 3, 0, 15, 15},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        Object& p = put_player(0, c.x, c.y, c.live);
        // put_player writes TYPE_PLAYER, so the case's type has to be set after it.
        p.type = c.type;
        p.live = c.live;
        p.timer = c.timer;
        Object& b = put_object(1, TYPE_BBALL, 630, 430);
        b.radius = 0;  // keep it clear of the edge for the check below
        apply_forces();
        float dx = 320 - 630.0f, dy = 220 - 430.0f;
        set_length(&dx, &dy, world.bball_accel);
        // apply_forces adds the push first and then slows the object, so friction also scales the
        // speed gained in this tick.
        EXPECT_FLOAT_EQ(b.vx, dx * world.friction);
        EXPECT_FLOAT_EQ(b.vy, dy * world.friction);
    }
}

struct PullCase {
    const char* name;
    int mode;
    float distance;
    float pull;
};

TEST_F(Behaviour, MagneticPullFallsOffWithDistance)
{
    // The pull is 200 * 1.2 / distance, or 50 * 1.2 / distance in death match, with a ceiling of
    // 0.96. At 300 that is 0.8 or 0.2; at 100 it would be 2.4 and is capped; at 250 it is 0.96 on
    // both counts. Distance 0 has no direction and must give no pull.
    const PullCase cases[] = {
        {"cooperative 300", MODE_COOPERATIVE, 300, 200 * 1.2f / 300},
        {"cooperative 100 capped", MODE_COOPERATIVE, 100, 0.96f},
        {"cooperative 250 cap edge", MODE_COOPERATIVE, 250, 0.96f},
        {"death match 300", MODE_DEATH_MATCH, 300, 50 * 1.2f / 300},
        {"on top of the hole", MODE_COOPERATIVE, 0, 0},
    };
    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        world.game_mode = c.mode;
        Object& p = put_player(0, 100, 200);
        put_object(1, TYPE_MAGNETIC_HOLE, 100 + c.distance, 200);
        magnetic_pull(0);
        EXPECT_NEAR(p.vx, c.pull, 1e-5);
        EXPECT_EQ(p.vy, 0);
    }
}

TEST_F(Behaviour, MagneticPullSparesPlayersInGrace)
{
    Object& p = put_player(0, 100, 200);
    p.timer = 3;
    put_object(1, TYPE_MAGNETIC_HOLE, 400, 200);
    apply_forces();
    EXPECT_EQ(p.vx, 0);
    // The timer still counts down while the pull is held off.
    EXPECT_EQ(p.timer, 2);
}

TEST_F(Behaviour, PullActsInTheTickTheGraceEnds)
{
    Object& p = put_player(0, 100, 200);
    p.timer = 1;
    put_object(1, TYPE_MAGNETIC_HOLE, 400, 200);
    apply_forces();
    // The timer drops from 1 to 0 before the pull is decided, so the hole already acts: 240 / 300
    // = 0.8, then friction takes it to 0.64.
    EXPECT_NEAR(p.vx, 0.8 * 0.8, 1e-5);
}

TEST_F(Behaviour, ToolkitStealsABigBallsMass)
{
    Object& p = put_player(0, 100, 100);
    p.has_toolkit = 1;
    Object& b = put_object(1, TYPE_BBALL, 110, 100);
    player_contact(0, 1);
    EXPECT_FLOAT_EQ(p.mass, 9);
    EXPECT_FLOAT_EQ(b.mass, 3);
    EXPECT_EQ(p.has_toolkit, 0);
}

TEST_F(Behaviour, ToolkitStealsAnotherPlayersBonuses)
{
    world.player_count = 2;
    Object& thief = put_player(0, 100, 100);
    thief.has_toolkit = 1;
    Object& victim = put_player(1, 110, 100);
    victim.mass = 7.2f;
    victim.accel = 1.46f;
    player_contact(0, 1);
    EXPECT_NEAR(thief.mass, 7.2, 1e-5);
    EXPECT_NEAR(thief.accel, 1.46, 1e-5);
    EXPECT_EQ(thief.has_toolkit, 0);
    EXPECT_FLOAT_EQ(victim.mass, 4);
    // The victim falls to 1.07, below the 1.2 a player starts with here, so being robbed costs
    // more than the bonuses.
    EXPECT_NEAR(victim.accel, 1.07, 1e-6);
}

TEST_F(Behaviour, ToolkitWorksFromTheSecondPartnerToo)
{
    world.player_count = 2;
    Object& victim = put_player(0, 100, 100);
    victim.mass = 6;
    victim.accel = 1.5f;
    Object& thief = put_player(1, 110, 100);
    thief.has_toolkit = 1;
    // The owner of the toolkit is the second argument here; the effect must not depend on the
    // order of the pair.
    player_contact(0, 1);
    EXPECT_FLOAT_EQ(thief.mass, 6);
    EXPECT_NEAR(thief.accel, 1.5, 1e-6);
    EXPECT_EQ(thief.has_toolkit, 0);
    EXPECT_FLOAT_EQ(victim.mass, 4);
    EXPECT_NEAR(victim.accel, 1.07, 1e-6);
}

TEST_F(Behaviour, TwoToolkitsSwapMasses)
{
    world.player_count = 2;
    Object& a = put_player(0, 100, 100);
    a.has_toolkit = 1;
    a.mass = 5;
    Object& b = put_player(1, 110, 100);
    b.has_toolkit = 1;
    b.mass = 9;
    player_contact(0, 1);
    EXPECT_FLOAT_EQ(a.mass, 9);
    EXPECT_FLOAT_EQ(b.mass, 5);
    EXPECT_EQ(a.has_toolkit, 0);
    EXPECT_EQ(b.has_toolkit, 0);
    // With two toolkits nobody is reset to mass 4 or thrust 1.07: the masses trade places and the
    // equal thrusts stay at 1.2.
    EXPECT_FLOAT_EQ(a.accel, 1.2f);
}

struct LetterCase {
    char letter;
    float mass, accel;  // the player's before
    float mass_after, accel_after;
    int score;  // including the cooperative touch point
    int toolkit;
};

TEST_F(Behaviour, LettersTakeEffectAndTurnIntoBalls)
{
    // Scores include 1 point for the touch: 'A' and 'M' give 10 + 1, 'S' 30 + 1 and 'T' -30 + 1 =
    // -29. 'A' adds 0.13 thrust and 'M' 0.8 mass, while 'T' drops both to 4 and 1.07. The blank
    // letter earns the touch point alone.
    const LetterCase cases[] = {
        {'A', 4, 1.2f, 4, 1.33f, 11, 0},
        {'M', 4, 1.2f, 4.8f, 1.2f, 11, 0},
        {'T', 7.2f, 1.46f, 4, 1.07f, -29, 0},
        {'S', 4, 1.2f, 4, 1.2f, 31, 1},
        {' ', 4, 1.2f, 4, 1.2f, 1, 0},
    };
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.letter);
        reset_test_world();
        Object& p = put_player(0, 100, 100);
        p.mass = c.mass;
        p.accel = c.accel;
        Object& l = put_object(1, TYPE_LETTER, 110, 100);
        l.letter = c.letter;
        player_contact(0, 1);
        EXPECT_NEAR(p.mass, c.mass_after, 1e-5);
        EXPECT_NEAR(p.accel, c.accel_after, 1e-5);
        EXPECT_EQ(p.score, c.score);
        EXPECT_EQ(p.has_toolkit, c.toolkit);
        EXPECT_EQ(l.type, TYPE_BALL);
        EXPECT_EQ(l.letter, ' ');
    }
}

TEST_F(Behaviour, GoodieDrawsThrustThenMass)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        reset_test_world(seed);
        world.game_mode = MODE_DEATH_MATCH;  // no touch point
        Object& p = put_player(0, 100, 100);
        Object& l = put_object(1, TYPE_LETTER, 110, 100);
        l.letter = 'G';
        world_srand(seed);
        // The order of these two draws is part of the check: thrust comes first, then mass. Draws
        // of 2 and 5 would give 1.2 + 0.26 = 1.46 and 4 + 4 = 8.
        int a = world_rand() % 5;
        int m = world_rand() % 10;
        world_srand(seed);
        player_contact(0, 1);
        EXPECT_FLOAT_EQ(p.accel, (float)(1.2f + a * 0.13));
        EXPECT_FLOAT_EQ(p.mass, (float)(4.0f + m * 0.8));
        EXPECT_EQ(p.score, 30);
    }
}

TEST_F(Behaviour, LetterFromABigBallStaysBigAndKeepsChasing)
{
    const unsigned seed = 11;
    Object& p = put_player(0, 100, 200);
    // The slot is filled as a big ball and its type changed in place, because a call to put_object
    // with TYPE_LETTER would replace the radius that the test wants to see kept.
    Object& l = put_object(1, TYPE_BBALL, 125, 200);
    world_srand(seed);
    // Turn it into a letter the way the game does, then touch it.
    l.type = TYPE_LETTER;
    l.letter = 'M';
    l.mass = world.letter_mass;
    collide_all();
    EXPECT_EQ(l.type, TYPE_BALL);
    EXPECT_EQ(l.radius, 16);
    EXPECT_NEAR(p.mass, 4.8, 1e-5);
    // Clears whatever speed the collision left, so that -1.2 is the homing push alone, toward the
    // player on the left.
    l.vx = l.vy = 0;
    home_on_player(1);
    EXPECT_FLOAT_EQ(l.vx, -1.2f);
}

TEST_F(Behaviour, NoSpitUpToLevelThirty)
{
    // level_setup may write the settings file, so the test works in a scratch directory.
    TempDir tmp;
    world.level = 30;
    level_setup();
    EXPECT_EQ(world.spit_enabled, 0);
    world.level = 31;
    level_setup();
    EXPECT_EQ(world.spit_enabled, 1);
    EXPECT_EQ(world.spit_chance, 30);
}

TEST_F(Behaviour, SpitTiesATouchedBallWithItsChance)
{
    int links = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        reset_test_world(seed);
        world.spit_enabled = 1;
        world.spit_chance = 30;
        put_player(0, 100, 100);
        Object& b = put_object(1, TYPE_BALL, 110, 100);
        world_srand(seed);
        // A zero from the draw, one chance in 30, ties the ball to the player; link then holds the
        // player's slot, 0, and -1 means untied.
        bool expect = world_rand() % 30 == 0;
        world_srand(seed);
        player_contact(0, 1);
        ASSERT_EQ(b.link, expect ? 0 : -1) << seed;
        links += expect;
    }
    // About 10 of the 300 seeds should link; without this check the loop could pass having seen
    // only the untied outcome.
    EXPECT_GT(links, 0);
}

TEST_F(Behaviour, SpitOffMeansNoLinksAndNoDraws)
{
    put_player(0, 100, 100);
    Object& b = put_object(1, TYPE_BALL, 110, 100);
    world_srand(9);
    int next = world_rand();
    world_srand(9);
    player_contact(0, 1);
    EXPECT_EQ(b.link, -1);
    // The next number is still the first one after seeding, so the contact drew nothing. Spit is
    // off because SetUp runs reset_world_extras.
    EXPECT_EQ(world_rand(), next);
}

TEST_F(Behaviour, DeathMatchPlayersTieEachOtherAtHalfTheChance)
{
    int links = 0;
    for (unsigned seed = 1; seed <= 400; seed++) {
        reset_test_world(seed);
        world.game_mode = MODE_DEATH_MATCH;
        world.player_count = 2;
        world.spit_enabled = 1;
        world.spit_chance = 40;
        put_player(0, 100, 100);
        Object& q = put_player(1, 110, 100);
        world_srand(seed);
        // Between players the odds are halved, so a spit_chance of 40 means one in 80, or about 5
        // links over 400 seeds.
        bool expect = world_rand() % 80 == 0;
        world_srand(seed);
        player_contact(0, 1);
        ASSERT_EQ(q.link, expect ? 0 : -1) << seed;
        links += expect;
    }
    EXPECT_GT(links, 0);
}

}  // namespace
