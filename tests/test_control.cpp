// test_control.cpp -- headings and thrust from the control records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/game_env.h"
#include "support/world_helpers.h"
#include "world/world.h"

namespace {

// Puts a player into the shared global world, writes a control record by hand, calls
// apply_controls() and checks heading, velocity, grace timer and exhaust. A record is a mode and a
// code: mode 1 picks one of eight directions, mode 2 reads the code as button bits. Sine gives x
// and cosine gives y, so heading 0 points down the screen and PI points up. Tests that loop over
// cases reset the world first, because velocity, timer and particles would carry over. Some go on
// to apply_forces() or a whole world_tick() to check how steering fits into the tick.
constexpr double PI = 3.14159265358979323846;

class Control_ : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
    }
};

struct DirectionCase {
    int code;
    double angle;
};

TEST_F(Control_, EightWayCodesSetTheHeadingAndThrust)
{
    // Codes 1 to 4 are the diagonals and 5 to 8 are left, right, up and down. Code 2, for example,
    // has heading 3 PI / 4, so vx is about 0.85 and vy about -0.85: up and to the right.
    const DirectionCase cases[] = {
        {1, -3 * PI / 4}, {2, 3 * PI / 4}, {3, PI / 4}, {4, -PI / 4},
        {5, -PI / 2},     {6, PI / 2},     {7, PI},     {8, 0},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.code);
        reset_test_world();
        reset_world_extras();
        Object& p = put_player(0, 300, 200);
        p.timer = 120;
        // A start heading that matches none of the cases, so an ignored code cannot pass.
        p.angle = 0.3f;
        world.controls[0] = {1, c.code};
        apply_controls();
        EXPECT_EQ(p.angle, (float)c.angle);
        EXPECT_EQ(p.timer, 0);  // thrust ends the grace period
        EXPECT_NEAR(p.vx, std::sin(c.angle) * 1.2, 1e-5);
        EXPECT_NEAR(p.vy, std::cos(c.angle) * 1.2, 1e-5);
        EXPECT_EQ(world.particle_next, 1);  // one exhaust particle
    }
}

TEST_F(Control_, NoDirectionLeavesEverythingAlone)
{
    Object& p = put_player(0, 300, 200);
    p.angle = 2.5f;
    p.timer = 30;
    world.controls[0] = {1, 0};
    // The seed is set twice: once to learn the first number, then again so apply_controls() starts
    // from the same state. A draw inside it would shift the sequence and change the last check.
    world_srand(5);
    int next = world_rand();
    world_srand(5);
    apply_controls();
    EXPECT_EQ(p.angle, 2.5f);
    EXPECT_EQ(p.timer, 30);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(world.particle_next, 0);
    EXPECT_EQ(world_rand(), next);  // no random number used
}

TEST_F(Control_, HoldingUpReachesTheTopSpeed)
{
    // v <- (v + 1.2) * 0.8 settles at 4.8 units per tick.
    Object& p = put_player(0, 300, 400);
    world.controls[0] = {1, 7};
    // The gap to 4.8 shrinks by a factor of 0.8 per tick; after 60 ticks it is below 0.00001, well
    // inside the tolerance.
    for (int t = 0; t < 60; t++) {
        apply_controls();
        apply_forces();
        p.y = 400;  // keep it in place: only the velocity matters
    }
    EXPECT_EQ(p.angle, (float)PI);
    EXPECT_NEAR(p.vy, -4.8, 1e-3);
    EXPECT_NEAR(p.vx, 0, 1e-3);
}

struct RotationCase {
    const char* name;
    // Bit 1 turns left, bit 2 right and bit 4 accelerates, so 7 is all three together.
    int buttons;
    double turn;
    bool thrusts;
};

TEST_F(Control_, RotationModeTurnsByTenDegrees)
{
    const RotationCase cases[] = {
        {"left", 1, PI / 18, false},
        {"right", 2, -PI / 18, false},
        {"both cancel", 3, 0, false},
        {"both and accelerate", 7, 0, true},
        {"accelerate", 4, 0, true},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        reset_world_extras();
        Object& p = put_player(0, 300, 200);
        p.angle = 1.0f;
        world.controls[0] = {2, c.buttons};
        apply_controls();
        EXPECT_NEAR(p.angle, 1.0 + c.turn, 1e-6);
        if (c.thrusts) {
            EXPECT_NEAR(p.vx, std::sin(1.0) * 1.2, 1e-5);
            EXPECT_NEAR(p.vy, std::cos(1.0) * 1.2, 1e-5);
        } else {
            EXPECT_EQ(p.vx, 0);
        }
    }
}

TEST_F(Control_, HeadingIsNeverWrapped)
{
    Object& p = put_player(0, 300, 200);
    world.controls[0] = {2, 1};
    // 72 turns of 10 degrees make two full circles; a wrapped heading would end near 0 instead of
    // 4 PI.
    for (int t = 0; t < 72; t++)
        apply_controls();
    EXPECT_NEAR(p.angle, 4 * PI, 1e-4);
}

TEST_F(Control_, OnlyLivePlayersSteer)
{
    struct Case {
        const char* name;
        int type;
        int live;
    };
    const Case cases[] = {
        {"hatching", TYPE_CREATOR, 0},
        {"dead", TYPE_PLAYER, 0},
        {"not a player", TYPE_BALL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        Object& p = put_player(0, 300, 200);
        p.type = c.type;
        p.live = c.live;
        p.timer = 40;
        // Code 6 would turn a live player to PI / 2, speed it up and clear the timer, so the three
        // checks below each catch a record that was obeyed.
        world.controls[0] = {1, 6};
        apply_controls();
        EXPECT_EQ(p.angle, 0);
        EXPECT_EQ(p.vx, 0);
        EXPECT_EQ(p.timer, 40);
    }
}

TEST_F(Control_, ControlsAreNotAppliedInTheMenu)
{
    world.game_state = STATE_MENU;
    world.level = 5;
    world.object_count = 1;  // the player alone; the attract mode may add more
    Object& p = put_player(0, 300, 200);
    p.angle = 0.5f;
    world.controls[0] = {1, 6};
    world_tick();
    EXPECT_EQ(p.angle, 0.5f);
}

TEST_F(Control_, ExhaustLeavesBackwardsInYellow)
{
    Object& p = put_player(0, 300, 200);
    world.controls[0] = {1, 6};  // right: exhaust goes left
    for (int t = 0; t < 200; t++) {
        // Stopping the player each round leaves exactly one thrust, 1.2, in its velocity, which
        // the bounds on the particle's vx below rely on.
        p.vx = p.vy = 0;
        apply_controls();
    }
    ASSERT_EQ(world.particle_next, 200);
    for (int n = 0; n < 200; n++) {
        const Particle& e = world.particles[n];
        ASSERT_EQ(e.x, 300 * 128);
        ASSERT_EQ(e.y, 200 * 128);
        ASSERT_EQ(e.life, 10);
        ASSERT_GE(e.colour, 96);
        ASSERT_LT(e.colour, 112);
        // vx: (1.2 - 12 cos(a)) * (0..511) / 2, a within 22 degrees.
        ASSERT_LE(e.vx, 0);
        ASSERT_GE(e.vx, (int)((1.2 - 12) * 511 / 2) - 1);
        ASSERT_LE(std::abs(e.vy), (int)(12 * std::sin(22 * PI / 180) * 511 / 2) + 1);
    }
}

TEST_F(Control_, FirstThrustLetsCreaturesChaseAtOnce)
{
    // Controls act before the forces: the ball already homes on the player
    // in the tick of its first thrust.
    Object& p = put_player(0, 300, 200);
    // The grace period is still running here; the thrust must clear it before apply_forces() moves
    // the ball.
    p.timer = 150;
    Object& b = put_object(1, TYPE_BALL, 500, 200);
    world.controls[0] = {1, 8};
    apply_controls();
    apply_forces();
    EXPECT_LT(b.vx, 0);  // towards the player, not the centre's y
    EXPECT_NEAR(b.vy, 0, 1e-6);
}

// The exhaust's four random numbers, in order: the spread, then the speed
// factor of x (after ex is known), then those of y and of the colour.
TEST_F(Control_, ExhaustTakesItsRandomNumbersInOrder)
{
    const unsigned seeds[] = {2, 41};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        reset_test_world(seed);
        Object& p = put_player(0, 300.3f, 200.7f);
        p.vx = 1.5f;
        p.vy = -0.5f;
        p.angle = 0.3f;
        thrust(0, 1.0);
        // Rewinds to the seed thrust() started from, so the test draws the same four numbers and
        // can rebuild the particle from them.
        world_srand(seed);
        const int spread = world_rand() % 45 - 22;
        // Declarators are initialised from left to right, so this line fixes the order of the
        // three draws.
        const int px = world_rand(), qy = world_rand(), c = world_rand();
        const float a = (float)((double)spread / 180 * PI);
        const float heading = a + 0.3f;
        const double ex = p.vx - std::sin((double)heading) * 1.2f * 10;
        const double ey = p.vy - std::cos((double)heading) * 1.2f * 10;
        const Particle& e = world.particles[0];
        EXPECT_EQ(world.particle_next, 1);
        // Truncated before halving: 300.3 * 256 gives 76876, and half of that is 38438.
        EXPECT_EQ(e.x, (int)(300.3f * 256) / 2);
        EXPECT_EQ(e.y, (int)(200.7f * 256) / 2);
        EXPECT_EQ(e.vx, (int)(ex * (px % 512)) / 2);
        EXPECT_EQ(e.vy, (int)(ey * (qy % 512)) / 2);
        EXPECT_EQ(e.colour, 96 + c % 16);
    }
}

}  // namespace
