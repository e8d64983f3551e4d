// test_motion.cpp -- forces, the collision pass, movement and the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/game_env.h"
#include "support/world_helpers.h"
#include "world/world.h"

namespace {

class Motion : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
    }
};

// Gone: not live any more, or turned into a bonus letter.
bool destroyed_or_letter(const Object& o, int old_type)
{
    return o.live == 0 || (o.type == TYPE_LETTER && old_type != TYPE_LETTER);
}

struct OverlapCase {
    float distance;
    bool collides;
};

TEST_F(Motion, CollisionNeedsTheDiscsToOverlap)
{
    const OverlapCase cases[] = {{16.0f, false}, {15.9f, true}, {17.0f, false}};
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.distance);
        reset_test_world();
        put_object(1, TYPE_BALL, 200, 200);
        put_object(2, TYPE_BALL, 200 + c.distance, 200);
        collide_all();
        if (c.collides) {
            // Equal masses: ratio 1, both kicked apart by `bounce`.
            EXPECT_FLOAT_EQ(world.objects[1].vx, -20);
            EXPECT_FLOAT_EQ(world.objects[2].vx, 20);
        } else {
            EXPECT_EQ(world.objects[1].vx, 0);
            EXPECT_EQ(world.objects[2].vx, 0);
        }
        EXPECT_EQ(world.objects[1].vy, 0);
    }
}

TEST_F(Motion, LighterPartnerIsKickedHarder)
{
    put_player(0, 200, 200);
    put_object(1, TYPE_BALL, 200, 210);
    collide_all();
    EXPECT_NEAR(world.objects[1].vy, 4.0 / 3.0 * 20, 1e-4);
    EXPECT_NEAR(world.objects[0].vy, -15, 1e-4);
    EXPECT_EQ(world.objects[0].score, 1);  // the cooperative touch point
}

TEST_F(Motion, BlackHoleSwallowsABallAndStaysPut)
{
    put_object(1, TYPE_BLACK_HOLE, 300, 300);
    Object& b = put_object(2, TYPE_BALL, 310, 300);
    b.vx = -2;
    collide_all();
    const Object& h = world.objects[1];
    EXPECT_TRUE(destroyed_or_letter(b, TYPE_BALL));
    EXPECT_EQ(h.type, TYPE_BLACK_HOLE);
    EXPECT_EQ(h.live, 1);
    EXPECT_EQ(h.x, 300);
    EXPECT_EQ(h.vx, 0);
    EXPECT_EQ(h.vy, 0);
}

TEST_F(Motion, ApplepolisherPassesThroughABlackHole)
{
    // Order does not matter: hole first or second.
    for (int hole_first = 0; hole_first < 2; hole_first++) {
        SCOPED_TRACE(hole_first);
        reset_test_world();
        reset_world_extras();
        put_object(hole_first ? 1 : 2, TYPE_BLACK_HOLE, 300, 300);
        Object& a = put_object(hole_first ? 2 : 1, TYPE_APPLEPOLISHER, 320, 300);
        a.vx = 1;
        collide_all();
        EXPECT_EQ(a.live, 1);
        EXPECT_EQ(a.vx, 1);  // no impulse
        EXPECT_EQ(world.objects[hole_first ? 1 : 2].vx, 0);
        EXPECT_EQ(world.collision_sound_delay, 3);  // it still counts as a collision
    }
}

TEST_F(Motion, MagneticHolePerishesWithWhatItSwallows)
{
    for (int hole_first = 0; hole_first < 2; hole_first++) {
        SCOPED_TRACE(hole_first);
        reset_test_world();
        Object& h = put_object(hole_first ? 1 : 2, TYPE_MAGNETIC_HOLE, 300, 300);
        Object& b = put_object(hole_first ? 2 : 1, TYPE_BALL, 310, 300);
        collide_all();
        EXPECT_TRUE(destroyed_or_letter(b, TYPE_BALL));
        EXPECT_TRUE(destroyed_or_letter(h, TYPE_MAGNETIC_HOLE));
    }
}

TEST_F(Motion, MagneticHoleTakesAPlayersLife)
{
    put_player(0, 300, 300, 1);
    put_object(1, TYPE_MAGNETIC_HOLE, 310, 300);
    collide_all();
    EXPECT_EQ(world.objects[0].live, 0);
    EXPECT_EQ(world.objects[0].type, TYPE_PLAYER);
    EXPECT_EQ(world.objects[0].score, 0);  // no touch point for a hole
}

TEST_F(Motion, PlayerInGraceStopsDeadButThePartnerBounces)
{
    Object& p = put_player(0, 200, 200);
    p.timer = 50;
    p.vx = 3;
    Object& b = put_object(1, TYPE_BALL, 210, 200);
    collide_all();
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
    EXPECT_NEAR(b.vx, 80.0 / 3.0, 1e-4);
}

TEST_F(Motion, GracePlayerAsSecondPartnerStopsToo)
{
    world.player_count = 2;
    put_player(0, 200, 200);
    Object& q = put_player(1, 210, 200);
    q.timer = 9;
    collide_all();
    EXPECT_EQ(q.vx, 0);
    EXPECT_FLOAT_EQ(world.objects[0].vx, -20);
}

TEST_F(Motion, InspectorStopsAndThrowsThePlayerBack)
{
    Object& p = put_player(0, 200, 200);
    p.vx = 3;
    Object& ins = put_object(1, TYPE_INSPECTOR, 220, 200);
    collide_all();
    // Ratio 4 / 2: the player gets 10 back, then its velocity is doubled
    // and reversed.
    EXPECT_FLOAT_EQ(ins.vx, 0);
    EXPECT_FLOAT_EQ(ins.vy, 0);
    EXPECT_FLOAT_EQ(p.vx, (3 - 10) * -2.0f);
}

struct LunaticCase {
    const char* name;
    int lunatic_slot;
};

TEST_F(Motion, LunaticPullsInsteadOfPushing)
{
    const LunaticCase cases[] = {{"lunatic second", 2}, {"lunatic first", 1}};
    for (const LunaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        int other = 3 - c.lunatic_slot;
        // The lunatic lies to the right of its partner.
        put_object(c.lunatic_slot, TYPE_LUNATIC, 210, 200);
        put_object(other, TYPE_BALL, 200, 200);
        collide_all();
        EXPECT_NEAR(world.objects[c.lunatic_slot].vx, -4 / 3.14 * 20, 1e-3);  // towards the ball
        EXPECT_NEAR(world.objects[other].vx, 3.14 / 4 * 20, 1e-3);             // towards the lunatic
    }
}

TEST_F(Motion, CollisionSoundAtMostEveryFourTicks)
{
    put_object(1, TYPE_BALL, 200, 200);
    put_object(2, TYPE_BALL, 205, 200);
    const int expected[] = {3, 2, 1, 0, 3, 2};
    for (int t = 0; t < 6; t++) {
        world.objects[1].x = 200;
        world.objects[2].x = 205;
        collide_all();
        EXPECT_EQ(world.collision_sound_delay, expected[t]) << "tick " << t;
    }
    // Without a collision the delay still runs out.
    world.objects[2].x = 400;
    collide_all();
    EXPECT_EQ(world.collision_sound_delay, 1);
}

TEST_F(Motion, DestroyedFirstPartnerKeepsCollidingInItsRow)
{
    // A two-life player touching two black holes in the same pass meets the
    // second as a creator (reborn after the first), which nothing destroys.
    put_player(0, 300, 300, 2);
    put_object(1, TYPE_BLACK_HOLE, 290, 300);
    put_object(2, TYPE_BLACK_HOLE, 310, 300);
    collide_all();
    EXPECT_EQ(world.objects[0].type, TYPE_CREATOR);  // reborn after the first hole
    EXPECT_EQ(world.objects[0].saved_live, 1);
}

TEST_F(Motion, MagneticHoleGoneMidRowStillSwallowsTheRestOfIt)
{
    // The hole in slot 1 dies with the ball in slot 2; its live was tested
    // when its row began, so it still swallows the ball in slot 3.
    int exploded = 0;
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        reset_test_world(seed);
        put_object(1, TYPE_MAGNETIC_HOLE, 300, 300);
        put_object(2, TYPE_BALL, 290, 300);
        put_object(3, TYPE_BALL, 310, 300);  // 20 from the other ball: no contact
        collide_all();
        if (world.objects[1].type != TYPE_MAGNETIC_HOLE)
            continue;  // it turned into a letter, which swallows nothing
        ASSERT_EQ(world.objects[1].live, 0);
        exploded++;
        EXPECT_TRUE(destroyed_or_letter(world.objects[3], TYPE_BALL));
    }
    EXPECT_GT(exploded, 0);
}

TEST_F(Motion, PlayerOnItsLastLifeDiesOnlyOnceInAPass)
{
    world.game_state = STATE_PLAYING;
    put_player(0, 300, 300, 1);
    put_object(1, TYPE_BLACK_HOLE, 290, 300);
    put_object(2, TYPE_BLACK_HOLE, 310, 300);
    collide_all();
    EXPECT_EQ(world.objects[0].type, TYPE_PLAYER);
    EXPECT_EQ(world.objects[0].live, 0);
    EXPECT_EQ(world.objects[0].saved_live, 0);
    EXPECT_EQ(world.particle_next, 154);  // one explosion
    recount_types();
    EXPECT_EQ(world.live_count[TYPE_PLAYER], 0);
}

struct EdgeCase {
    const char* name;
    float x, y;
    bool stays;
};

class Edges : public Motion, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Edges, OnlyTheInsideIsSafe)
{
    const EdgeCase& c = GetParam();
    world.game_state = STATE_PLAYING;
    Object& p = put_player(0, c.x, c.y, 1);  // one life: destruction is final
    check_edges();
    EXPECT_EQ(p.live, c.stays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Edges,
    ::testing::Values(EdgeCase{"left_touching", 14, 200, true},
                      EdgeCase{"left_over", 13.9f, 200, false},
                      EdgeCase{"top_touching", 300, 14, false},
                      EdgeCase{"top_inside", 300, 14.1f, true},
                      EdgeCase{"right_touching", 626, 200, false},
                      EdgeCase{"right_inside", 625.9f, 200, true},
                      EdgeCase{"bottom_touching", 300, 426, false},
                      EdgeCase{"bottom_inside", 300, 425.9f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, EdgeDestructionPutsTheObjectBackInside)
{
    const unsigned seed = 3;
    world_srand(seed);
    Object& b = put_object(1, TYPE_BALL, -2, 450);
    b.vx = -4;
    b.vy = 6;
    check_edges();
    EXPECT_FLOAT_EQ(b.x, 9);
    EXPECT_FLOAT_EQ(b.y, 431);
    if (b.live) {  // became a letter: it keeps the reversed velocity
        EXPECT_FLOAT_EQ(b.vx, 4);
        EXPECT_FLOAT_EQ(b.vy, -6);
    }
}

struct LinkCase {
    const char* name;
    int mode;
    float distance;  // holder to the right of the player
    float holder_vx;
    float player_vx;
};

TEST_F(Motion, LinkForceByDistance)
{
    // The holder is an inspector (mass 2, no homing), tied to the player
    // (mass 4) in slot 0. The player's friction comes before the link
    // force of slot 1; the holder's after it.
    const LinkCase cases[] = {
        // d 200: k = 136 / 8 = 17, f = 20.4: both drawn together.
        {"pull", MODE_COOPERATIVE, 200, -10.2f * 0.8f, 5.1f},
        // d 40: k = 3 * -24 / 8 = -9, f = -10.8: the holder is pushed off,
        // the player trails after it.
        {"push", MODE_COOPERATIVE, 40, 5.4f * 0.8f, 2.7f},
        {"slack middle", MODE_COOPERATIVE, 66, 0, 0},
        {"death match slack", MODE_DEATH_MATCH, 127, 0, 0},
        // d 200 in death match pulls like cooperative.
        {"death match pull", MODE_DEATH_MATCH, 200, -10.2f * 0.8f, 5.1f},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        world.game_mode = c.mode;
        Object& p = put_player(0, 200, 200);
        p.timer = 5;  // keeps magnetic pull out of it
        Object& h = put_object(1, TYPE_INSPECTOR, 200 + c.distance, 200);
        h.link = 0;
        apply_forces();
        EXPECT_NEAR(h.vx, c.holder_vx, 1e-4);
        EXPECT_NEAR(p.vx, c.player_vx, 1e-4);
        EXPECT_EQ(h.link, 0);
    }
}

TEST_F(Motion, BadLinksAreClearedWithoutForce)
{
    const int links[] = {1, 2, 300, -5, 200};  // self, dead, out of the table
    for (int l : links) {
        SCOPED_TRACE(l);
        reset_test_world();
        put_player(0, 100, 100).timer = 5;
        Object& h = put_object(1, TYPE_INSPECTOR, 400, 100);
        put_object(2, TYPE_INSPECTOR, 500, 300).live = 0;
        h.link = l;
        apply_forces();
        EXPECT_EQ(h.link, -1);
        EXPECT_EQ(h.vx, 0);
        EXPECT_EQ(world.objects[2].vx, 0);
    }
}

TEST_F(Motion, FrictionActsOnEveryLiveObject)
{
    Object& h = put_object(1, TYPE_BLACK_HOLE, 100, 100);
    h.vx = 10;
    h.vy = -5;
    Object& dead = put_object(2, TYPE_BALL, 200, 100);
    dead.live = 0;
    dead.vx = 10;
    apply_forces();
    EXPECT_FLOAT_EQ(h.vx, 8);
    EXPECT_FLOAT_EQ(h.vy, -4);
    EXPECT_FLOAT_EQ(dead.vx, 10);
}

TEST_F(Motion, GraceCountsDownOncePerTick)
{
    Object& p = put_player(0, 100, 100);
    p.timer = 2;
    apply_forces();
    EXPECT_EQ(p.timer, 1);
    apply_forces();
    apply_forces();
    EXPECT_EQ(p.timer, 0);
}

TEST_F(Motion, MovementAndHatchingShareThePass)
{
    Object& a = put_object(1, TYPE_BALL, 100, 100);
    a.vx = 2.5f;
    a.vy = -1;
    Object& dead = put_object(2, TYPE_BALL, 100, 100);
    dead.live = 0;
    dead.vx = 3;
    Object& c = put_object(3, TYPE_CREATOR, 300, 300);
    c.live = 0;
    c.create_type = TYPE_BALL;
    c.timer = 1;
    c.vx = 7;
    move_objects();
    EXPECT_FLOAT_EQ(a.x, 102.5f);
    EXPECT_FLOAT_EQ(a.y, 99);
    EXPECT_FLOAT_EQ(dead.x, 100);
    EXPECT_EQ(c.type, TYPE_BALL);
    EXPECT_EQ(c.live, 1);
    EXPECT_FLOAT_EQ(c.x, 300);  // hatched, not moved, this tick
    move_objects();
    EXPECT_FLOAT_EQ(c.x, 307);
}

TEST_F(Motion, CreatorsTakeNoPartInCollisions)
{
    Object& c = put_object(1, TYPE_CREATOR, 200, 200);
    c.live = 0;
    c.create_type = TYPE_BALL;
    c.radius = 8;
    put_object(2, TYPE_BALL, 205, 200);
    collide_all();
    EXPECT_EQ(world.objects[2].vx, 0);
    EXPECT_EQ(world.collision_sound_delay, 0);
}

}  // namespace
