// test_objects.cpp -- the object table: physics columns, placing, creating,
// hatching, destroying, bonuses and the particle ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/game_env.h"
#include "support/world_helpers.h"
#include "world/world.h"
#include "world/world_seams.h"

namespace {

// SetUp runs once per TEST_F and once per parameter, after the base class has set up its part. A
// test that loops over cases in one body therefore starts each pass with whatever the pass before
// left, unless it resets the world itself.
class Objects : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
    }
};

// Goes by life alone: a slot with life 0 counts as empty whatever its other fields hold. It scans
// the whole ring and ignores particle_next, so it can tell a cleared ring from one whose index has
// merely wrapped to 0.
int live_particles()
{
    int n = 0;
    for (const Particle& p : world.particles)
        n += p.life != 0;
    return n;
}

// A seed whose first world_rand() % 4 is `want` (the cooperative bonus draw).
unsigned seed_for_first_mod4(int want)
{
    // Starts at 1 so that 0 is free to mean "none found", which the callers assert against. The
    // search leaves the generator already advanced, so a caller has to seed again with the result
    // before the draw it wants.
    for (unsigned s = 1; s < 1000; s++) {
        world_srand(s);
        if (world_rand() % 4 == want)
            return s;
    }
    return 0;
}

// Holds only the figures that differ between the columns; those that are the same in all five are
// literals in the loop below.
struct PhysicsCase {
    int column;
    float player_mass, applepolisher_mass, bounce, friction, player_accel;
};

TEST_F(Objects, LoadPhysicsTakesTheDifficultyColumn)
{
    const PhysicsCase cases[] = {
        {DIFFICULTY_NIGHTMARE, 2, 40, 20, 0.9f, 0.8f},
        {DIFFICULTY_HARD, 4, 40, 20, 0.9f, 1.0f},
        {DIFFICULTY_MEDIUM, 4, 34, 20, 0.8f, 1.2f},
        {DIFFICULTY_EASY, 5, 24, 20, 0.8f, 2.0f},
        {DIFFICULTY_VERY_EASY, 7, 24, 15, 0.8f, 2.0f},
    };
    // Nothing is reset between cases, so each load has to overwrite what the previous column left
    // behind.
    for (const PhysicsCase& c : cases) {
        SCOPED_TRACE(c.column);
        load_physics(c.column);
        EXPECT_FLOAT_EQ(world.player_mass, c.player_mass);
        EXPECT_FLOAT_EQ(world.applepolisher_mass, c.applepolisher_mass);
        EXPECT_FLOAT_EQ(world.bounce, c.bounce);
        EXPECT_FLOAT_EQ(world.friction, c.friction);
        EXPECT_FLOAT_EQ(world.player_accel, c.player_accel);
        EXPECT_FLOAT_EQ(world.heavy_mass, 8);
        EXPECT_FLOAT_EQ(world.ball_mass, 3);
        EXPECT_FLOAT_EQ(world.letter_mass, 3);
        EXPECT_FLOAT_EQ(world.ball_accel, 1.2f);
        EXPECT_FLOAT_EQ(world.bball_accel, 1.2f);
        EXPECT_FLOAT_EQ(world.lunatic_mass, 3.14f);
        EXPECT_FLOAT_EQ(world.inspector_mass, 2);
        // type_mass reads the table at call time.
        EXPECT_FLOAT_EQ(type_mass(TYPE_PLAYER), c.player_mass);
        EXPECT_FLOAT_EQ(type_mass(TYPE_APPLEPOLISHER), c.applepolisher_mass);
    }
}

// (3, 4) has length 5, so asking for 10 doubles it to (6, 8). Asking for -5 then multiplies by
// -5/10 and gives (-3, -4).
TEST_F(Objects, SetLengthScalesAndKeepsZeroVectors)
{
    float dx = 3, dy = 4;
    set_length(&dx, &dy, 10);
    EXPECT_FLOAT_EQ(dx, 6);
    EXPECT_FLOAT_EQ(dy, 8);
    set_length(&dx, &dy, -5);  // a negative length turns the vector round
    EXPECT_FLOAT_EQ(dx, -3);
    EXPECT_FLOAT_EQ(dy, -4);
    // A zero vector has no direction, and dividing by its length would give NaN. Exact comparison
    // with 0 fails on NaN, so this pins down that such a vector comes back unchanged.
    dx = dy = 0;
    set_length(&dx, &dy, 7);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

// Every square up to 46340 squared with the floats either side of it, the
// floats either side of 2^31 where the integer path ends, and a spread of
// fractions: the same whole part as the double square root.
TEST_F(Objects, WholeSqrtIsTheDoubleSquareRootsWholePart)
{
    // An ASSERT inside a lambda leaves only the lambda, so the loops below carry on after a
    // mismatch; q is printed to tell the failures apart.
    auto same = [](float q) {
        ASSERT_EQ(whole_sqrt(q), (int)std::sqrt((double)q)) << q;
    };
    // 46340 squared is 2147395600, the last square below 2^31; 46341 squared is already
    // 2147488281.
    for (int n = 0; n <= 46340; n++) {
        // The conversion rounds once n passes 4096, since a float holds 24 significant bits. 4097
        // squared is 16785409 but becomes 16785408, whose root truncates to 4096, so the expected
        // value must come from q and not from n.
        const float sq = (float)((double)n * n);
        same(sq);
        same(std::nextafter(sq, 0.0f));
        same(std::nextafter(sq, 1e30f));
    }
    // 2147483520 and 2147483904 are the floats next to 2^31 on either side. 3.9e18 is near the top
    // of what can be checked this way, as its root, about 1.97e9, must still fit an int.
    for (float q : {0.0f, -0.0f, 0.25f, 0.999f, 1.5f, 2147483520.0f, 2147483648.0f, 2147483904.0f,
                    1e12f, 3.9e18f})
        same(q);
    world_srand(3);
    for (int k = 0; k < 20000; k++)
        same((float)world_rand() / (float)(1 + world_rand() % 1000));
}

TEST_F(Objects, FindFreePlaceTakesTheFirstCandidateOfAnEmptyTable)
{
    world_srand(42);
    // Replays the candidate draw: x first, in 30 to 609, then y, in 30 to 409. Any change to the
    // order or the ranges in the search has to be matched here and in the other tests that repeat
    // these two expressions.
    int px = world_rand() % 580 + 30, py = world_rand() % 380 + 30;
    world_srand(42);
    // -1 lies outside the range of candidates, so a match below shows that the search wrote both
    // values.
    float x = -1, y = -1;
    ASSERT_EQ(find_free_place(&x, &y, 8), 1);
    EXPECT_EQ(x, (float)px);
    EXPECT_EQ(y, (float)py);
}

TEST_F(Objects, FindFreePlaceTreatsDeadSlotsAsObstacles)
{
    world_srand(7);
    // The first pair is where the dead ball will stand, the second is the expected answer. The
    // seed has to give two points out of reach of each other, or the second would be blocked as
    // well.
    int px1 = world_rand() % 580 + 30, py1 = world_rand() % 380 + 30;
    int px2 = world_rand() % 580 + 30, py2 = world_rand() % 380 + 30;
    Object& dead = put_object(0, TYPE_BALL, (float)px1, (float)py1);
    dead.live = 0;
    world_srand(7);
    float x = 0, y = 0;
    ASSERT_EQ(find_free_place(&x, &y, 8), 1);
    EXPECT_EQ(x, (float)px2);
    EXPECT_EQ(y, (float)py2);
}

TEST_F(Objects, FindFreePlaceGivesUpAndLeavesThePositionAlone)
{
    Object& wall = put_object(0, TYPE_BALL, 320, 220);
    // The farthest candidate is 290 across and 190 down from the centre, about 347 units away,
    // while the reach is over 1000. Every draw is blocked and the search has to run out of
    // attempts.
    wall.radius = 1000;
    float x = -3, y = -4;
    EXPECT_EQ(find_free_place(&x, &y, 8), 0);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -4);
}

// The search as a plain scan of every slot for every candidate: the
// grid the game sorts a crowded table into must end every search at the
// same place after the same draws.
int plain_free_place(float* x, float* y, float radius)
{
    // Each attempt costs exactly two draws, blocked or not. The attempt limit is therefore part of
    // the contract too: a failed search has to leave the random stream at the same point as the
    // game's own.
    for (int attempt = 0; attempt < 10001; attempt++) {
        int px = world_rand() % 580 + 30;
        int py = world_rand() % 380 + 30;
        float fx = (float)px, fy = (float)py;
        bool clear = true;
        for (int k = 0; k < world.object_count && clear; k++) {
            float dx = fx - world.objects[k].x, dy = fy - world.objects[k].y;
            float reach = radius + (float)world.objects[k].radius;
            // The negated "less than" matters for odd figures. A NaN distance or reach compares
            // false, so the slot counts as clear, where ">=" would make it block. A slot exactly
            // at reach is clear, and a negative reach blocks like a positive one because it is
            // squared.
            clear = !(dx * dx + dy * dy < reach * reach);
        }
        if (clear) {
            *x = fx;
            *y = fy;
            return 1;
        }
    }
    return 0;
}

// slots is how many records the table is filled with before the searches run.
struct CrowdCase {
    const char* name;
    int slots;
    int broken;  // 1: some records hold NaN, far-off or huge figures
};

TEST_F(Objects, FindFreePlaceOnACrowdedTableEndsWhereThePlainScanDoes)
{
    // A sparse table makes a single slot the one that blocks a candidate.
    const CrowdCase crowds[] = {{"full", MAX_OBJECTS, 0},
                                {"half", 120, 0},
                                {"sparse", 40, 0},
                                {"broken", MAX_OBJECTS, 1}};
    // Covers fractional, zero and negative radii as well as ordinary ones. With NAN the reach is
    // NaN for every slot, so nothing blocks and the first candidate wins.
    const float radii[] = {0, 6, 8, 14, 32, 33.5f, 64, 65, 200, -3, NAN};
    static const int kinds[] = {TYPE_BALL, TYPE_BBALL, TYPE_LUNATIC, TYPE_BLACK_HOLE,
                                TYPE_APPLEPOLISHER, TYPE_INSPECTOR};
    for (const CrowdCase& c : crowds) {
        SCOPED_TRACE(c.name);
        world_srand(11);
        world.object_count = c.slots;
        // The two coordinate draws are arguments of one call, so a compiler may take them in
        // either order. The layout can differ between builds, which does no harm because both
        // searches see the same table.
        for (int s = 0; s < c.slots; s++) {
            // Anywhere in the arena and a little beyond it, touching or not,
            // at fractional positions.
            Object& o = put_object(s, kinds[s % 6], (float)(world_rand() % 70000) / 100.0f - 30,
                                   (float)(world_rand() % 50000) / 100.0f - 30);
            // Every seventh slot is dead yet still in the way, so a grid that skipped dead slots
            // would end somewhere else.
            o.live = s % 7 != 0;
        }
        if (c.broken) {
            world.objects[3].x = NAN;
            world.objects[4].y = INFINITY;
            world.objects[5].x = -1e9f;
            world.objects[6].radius = 150;
            world.objects[7].radius = -40;
            world.objects[8].x = 9999.5f;
            // Large enough to cover the whole arena. For every radius but NAN this slot blocks all
            // candidates, so both searches use up their attempts, return 0 and leave the positions
            // at -1.
            world.objects[9].radius = 2000000000;
        }
        for (float radius : radii) {
            SCOPED_TRACE(radius);
            for (unsigned seed = 1; seed <= 40; seed++) {
                world_srand(seed);
                float ex = -1, ey = -1;
                const int expected = plain_free_place(&ex, &ey, radius);
                // The draw after the search acts as a fingerprint of how many numbers it took. Two
                // searches could agree on the place and still leave later random events out of
                // step.
                const int expected_next = world_rand();
                world_srand(seed);
                float x = -1, y = -1;
                ASSERT_EQ(find_free_place(&x, &y, radius), expected) << seed;
                ASSERT_EQ(x, ex) << seed;
                ASSERT_EQ(y, ey) << seed;
                ASSERT_EQ(world_rand(), expected_next) << seed;
            }
        }
    }
}

// The candidates a seed draws, each but the last blocked by one slot just
// short of reach on the far side of the nearer 32-unit boundary: the slot
// that blocks a candidate lies in the next cell of any coarse grid.
TEST_F(Objects, FindFreePlaceSeesASlotJustInReachAcrossAnyCellBoundary)
{
    const float radius = 14;
    for (unsigned seed = 1; seed <= 30; seed++) {
        SCOPED_TRACE(seed);
        world_srand(seed);
        const int n = 9;
        world.object_count = n;
        // Slot k is built around candidate k, so replaying the seed blocks the first nine
        // candidates. Slot 0 sits right on its candidate; the others are pushed away along one
        // axis, in pairs of x and y.
        for (int k = 0; k < n; k++) {
            const int px = world_rand() % 580 + 30, py = world_rand() % 380 + 30;
            Object& o = put_object(k, TYPE_BALL, (float)px, (float)py);
            // For a ball of radius 8 this is 14 + 8 - 0.01 = 21.99: just inside reach, so the slot
            // still blocks, yet more than half a 32-unit cell away.
            const float reach = radius + (float)o.radius - 0.01f;
            const int along = (k / 2) % 2 ? py : px;
            // Cells are counted from 30, the lowest candidate. 40 is 10 into its cell, so the slot
            // goes down to 18.01, past the boundary at 30. 50 is 20 into its cell, so it goes up
            // to 71.99, past the one at 62.
            const bool low = ((along - 30) & 31) < 16;
            // A reference to the one coordinate that moves. The other stays equal to the
            // candidate's, so the distance between the two is exactly the reach taken above.
            float& at = (k / 2) % 2 ? o.y : o.x;
            if (k > 0)
                at = low ? (float)along - reach : (float)along + reach;
        }
        world_srand(seed);
        float ex = -1, ey = -1;
        ASSERT_EQ(plain_free_place(&ex, &ey, radius), 1);
        world_srand(seed);
        float x = -1, y = -1;
        ASSERT_EQ(find_free_place(&x, &y, radius), 1);
        EXPECT_EQ(x, ex);
        EXPECT_EQ(y, ey);
    }
}

TEST_F(Objects, CreateObjectIntoAFullTableDoesNothing)
{
    for (int s = 0; s < MAX_OBJECTS; s++)
        put_object(s, TYPE_BALL, 0, 0);
    ASSERT_EQ(world.object_count, 255);
    create_object(TYPE_BALL);
    EXPECT_EQ(world.object_count, 255);
    for (int s = 0; s < MAX_OBJECTS; s++)
        ASSERT_EQ(world.objects[s].type, TYPE_BALL) << s;
    // An unmoved ring index shows that the creation effect did not run either.
    EXPECT_EQ(world.particle_next, 0);
}

TEST_F(Objects, CreateObjectUsesSlot254AndGrowsTheTable)
{
    // Everything parked in the corner, out of the candidates' reach.
    for (int s = 0; s < 254; s++)
        put_object(s, TYPE_BALL, 0, 0);
    // Leftovers from an earlier user of the slot, planted to show which fields creation clears:
    // the score survives, the toolkit does not.
    world.objects[254].score = 77;
    world.objects[254].has_toolkit = 1;
    create_object(TYPE_BBALL);
    ASSERT_EQ(world.object_count, 255);
    const Object& o = world.objects[254];
    EXPECT_EQ(o.type, TYPE_CREATOR);
    EXPECT_EQ(o.create_type, TYPE_BBALL);
    // A hatching object is not live. The value it will have as a live object waits in saved_live
    // until the timer of 50 runs out.
    EXPECT_EQ(o.live, 0);
    EXPECT_EQ(o.saved_live, 1);
    EXPECT_EQ(o.timer, 50);
    EXPECT_EQ(o.link, -1);
    EXPECT_EQ(o.radius, 16);
    EXPECT_FLOAT_EQ(o.mass, 8);
    EXPECT_FLOAT_EQ(o.accel, world.player_accel);
    EXPECT_EQ(o.letter, ' ');
    EXPECT_EQ(o.score, 77);
    EXPECT_EQ(o.has_toolkit, 0);  // a new creature never inherits a toolkit
    EXPECT_GE(o.x, 30);
    EXPECT_LT(o.x, 610);
    // 16^2 pi / 4 implosion particles.
    EXPECT_EQ(world.particle_next, 201);
}

// live == 0 is not enough to make a slot free. Slots 0 and 2 are dead too, but one belongs to a
// player and the other is still hatching, so slot 3 is the first that may be taken.
TEST_F(Objects, CreateObjectReusesTheFirstFreeSlotButNotCreatorsOrPlayers)
{
    world.player_count = 2;
    put_object(0, TYPE_PLAYER, 0, 0).live = 0;  // a dead player: never reused
    put_object(1, TYPE_PLAYER, 0, 0);
    put_object(2, TYPE_CREATOR, 0, 0).live = 0;  // hatching: not free
    put_object(3, TYPE_BALL, 0, 0).live = 0;     // gone: free
    put_object(4, TYPE_BALL, 0, 0);
    create_object(TYPE_LUNATIC);
    EXPECT_EQ(world.object_count, 5);
    EXPECT_EQ(world.objects[3].type, TYPE_CREATOR);
    EXPECT_EQ(world.objects[3].create_type, TYPE_LUNATIC);
    EXPECT_EQ(world.objects[0].type, TYPE_PLAYER);
    EXPECT_EQ(world.objects[2].create_type, 0);
}

// lives, timer_after and radius are what the slot must hold right after hatching; for the player,
// lives is also the number it starts with.
struct HatchCase {
    const char* name;
    int type;
    int lives;
    int timer_after;
    int radius;
};

// Brings together the world set-up of Objects and GetParam, so each HatchCase runs as a test of
// its own on a fresh fixture.
class Hatching : public Objects, public ::testing::WithParamInterface<HatchCase> {};

TEST_P(Hatching, HatchesExactlyFiftyTicksAfterCreation)
{
    const HatchCase& c = GetParam();
    // A player gets into the creator state through respawn_player, in its own slot and with its
    // lives kept; other types go through create_object, which picks the slot.
    if (c.type == TYPE_PLAYER) {
        put_player(0, 0, 0, c.lives);
        respawn_player(0);
        EXPECT_EQ(world.objects[0].saved_live, c.lives);
    } else {
        world.object_count = 1;  // slot 0 is the (absent) player's
        create_object(c.type);
    }
    const int s = c.type == TYPE_PLAYER ? 0 : 1;
    ASSERT_EQ(world.objects[s].type, TYPE_CREATOR);
    // Ticks 1 to 49 must change nothing; the call after the loop is the fiftieth and does the
    // hatching.
    for (int t = 1; t < 50; t++) {
        move_objects();
        ASSERT_EQ(world.objects[s].type, TYPE_CREATOR) << "tick " << t;
        ASSERT_EQ(world.objects[s].live, 0);
    }
    float x = world.objects[s].x;
    world.objects[s].vx = 5;  // hatching is that slot's whole move for the tick
    move_objects();
    EXPECT_EQ(world.objects[s].type, c.type);
    EXPECT_EQ(world.objects[s].live, c.lives);
    EXPECT_EQ(world.objects[s].timer, c.timer_after);
    EXPECT_EQ(world.objects[s].radius, c.radius);
    EXPECT_FLOAT_EQ(world.objects[s].mass, type_mass(c.type));
    EXPECT_EQ(world.objects[s].x, x);
}

// The lambda turns the name into part of the test's name. GoogleTest wants these unique and made
// of letters, digits and underscores, so a name with a space would not do here.
INSTANTIATE_TEST_SUITE_P(Types, Hatching,
                         ::testing::Values(HatchCase{"ball", TYPE_BALL, 1, 0, 8},
                                           HatchCase{"applepolisher", TYPE_APPLEPOLISHER, 1, 0, 32},
                                           HatchCase{"player", TYPE_PLAYER, 3, 200, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Objects, RespawnResetsBonusesAndLeavesTheScore)
{
    Object& p = put_player(0, 100, 100, 2);
    // Values unlike the defaults, so that each check below can tell a reset field from an
    // untouched one.
    p.mass = 9;
    p.accel = 3;
    p.has_toolkit = 1;
    p.link = 4;
    p.score = 55;
    respawn_player(0);
    EXPECT_EQ(p.type, TYPE_CREATOR);
    EXPECT_EQ(p.create_type, TYPE_PLAYER);
    EXPECT_EQ(p.saved_live, 2);
    EXPECT_EQ(p.live, 0);
    EXPECT_EQ(p.timer, 50);
    EXPECT_FLOAT_EQ(p.mass, world.player_mass);
    EXPECT_FLOAT_EQ(p.accel, world.player_accel);
    EXPECT_EQ(p.has_toolkit, 0);
    EXPECT_EQ(p.link, -1);
    EXPECT_EQ(p.score, 55);
    EXPECT_EQ(world.particle_next, 153);
    // Colours come in bands of 32 and each particle takes a random shade within its band. Dividing
    // both sides by 32 compares the band and ignores the shade.
    EXPECT_EQ(world.particles[0].colour / 32, player_colours[0] / 32);
}

TEST_F(Objects, PlayerWithOneLifeStaysDead)
{
    world.game_state = STATE_PLAYING;
    Object& p = put_player(0, 200, 200, 1);
    destroy_object(0);
    EXPECT_EQ(p.type, TYPE_PLAYER);
    EXPECT_EQ(p.live, 0);
    EXPECT_EQ(p.saved_live, 0);
    // Only the explosion's 154 particles: with no life left there is no rebirth, so no implosion
    // follows.
    EXPECT_EQ(world.particle_next, 154);
}

TEST_F(Objects, PlayerWithLivesLeftIsReborn)
{
    Object& p = put_player(0, 200, 200, 3);
    p.vx = 4;
    destroy_object(0);
    EXPECT_EQ(p.type, TYPE_CREATOR);
    EXPECT_EQ(p.saved_live, 2);
    EXPECT_EQ(p.live, 0);
    EXPECT_EQ(p.vx, 0);
    // The explosion at the old place comes to 154 particles and the implosion for the new one to
    // 153. One less than either sum would mean that a part was skipped or cut short.
    EXPECT_EQ(world.particle_next, 154 + 153);
}

// gain is indexed by player, with 0 for the victim; entries past the number of players are not
// read. The cases expect 150 for a lone survivor and 100 each when there are several.
struct SurvivorCase {
    int players;
    int victim;
    int already_dead;  // -1 = none
    int gain[5];
};

TEST_F(Objects, DeathMatchSurvivorsScore)
{
    const SurvivorCase cases[] = {
        {2, 0, -1, {0, 150}},
        {2, 1, -1, {150, 0}},
        {3, 1, -1, {100, 0, 100}},
        {3, 1, 2, {150, 0, 0}},  // the dead one gets nothing
        {5, 4, -1, {100, 100, 100, 100, 0}},
    };
    for (const SurvivorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, victim " << c.victim);
        // Scores, lives and slots from the previous case would spoil the next one, so the whole
        // world is rebuilt for each.
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        world.game_mode = MODE_DEATH_MATCH;
        world.player_count = c.players;
        for (int k = 0; k < c.players; k++)
            put_player(k, 100 + 100 * k, 200, 1);
        // Done before the victim falls, so that only one player is left standing: the survivor's
        // gain is then 150 instead of 100.
        if (c.already_dead >= 0)
            world.objects[c.already_dead].live = 0;
        destroy_object(c.victim);
        for (int k = 0; k < c.players; k++)
            EXPECT_EQ(world.objects[k].score, c.gain[k]) << "player " << k;
    }
}

TEST_F(Objects, NoSurvivorPointsOutsidePlayOrInCooperative)
{
    world.player_count = 2;
    put_player(0, 100, 200, 1);
    put_player(1, 300, 200, 1);
    world.game_mode = MODE_DEATH_MATCH;
    world.game_state = STATE_MENU;
    destroy_object(0);
    world.game_mode = MODE_COOPERATIVE;
    world.game_state = STATE_PLAYING;
    // The first destruction took this player's only life. It is given back so that the second one
    // kills a living player, this time in cooperative play.
    world.objects[0].live = 1;
    destroy_object(0);
    // One check at the end covers both halves, as points from either would still be there.
    EXPECT_EQ(world.objects[1].score, 0);
}

TEST_F(Objects, BlackHoleSurvivesDestruction)
{
    Object& h = put_object(1, TYPE_BLACK_HOLE, 5, 200);
    h.vx = -1;
    destroy_object(1);
    EXPECT_EQ(h.type, TYPE_BLACK_HOLE);
    EXPECT_EQ(h.live, 1);
    // The radius is 12, so 12 + 1 = 13 is the nearest the hole may come to the left edge; its
    // speed is turned to point back inside.
    EXPECT_FLOAT_EQ(h.x, 13);  // pushed back to r + 1
    EXPECT_FLOAT_EQ(h.vx, 1);
    EXPECT_EQ(world.particle_next, 0);
}

struct LetterCase {
    const char* name;
    int type;
    int radius;
};

TEST_F(Objects, DestroyedCreatureWithBonusBecomesALetterInPlace)
{
    const LetterCase cases[] = {
        {"ball", TYPE_BALL, 8},
        {"bball", TYPE_BBALL, 16},
        {"lunatic", TYPE_LUNATIC, 6},
        {"inspector", TYPE_INSPECTOR, 14},
        {"magnetic hole", TYPE_MAGNETIC_HOLE, 12},
    };
    // The first draw after seeding decides whether a bonus appears. A remainder of 1 gives one;
    // the explosion test below uses 0, which gives none.
    const unsigned seed = seed_for_first_mod4(1);
    ASSERT_NE(seed, 0u);
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world(seed);
        reset_world_extras();
        Object& o = put_object(1, c.type, 636, 200);  // past the right edge
        o.vx = 3;
        o.vy = -2;
        destroy_object(1);
        EXPECT_EQ(o.type, TYPE_LETTER);
        EXPECT_EQ(o.letter, 'A');
        EXPECT_EQ(o.live, 1);
        EXPECT_EQ(o.radius, c.radius);
        EXPECT_FLOAT_EQ(o.mass, world.letter_mass);
        // The push back from the edge uses the creature's own radius, which the letter keeps: a
        // ball ends at 640 - 8 - 1 = 631. Only vx is reversed, as y = 200 is far from any edge.
        EXPECT_FLOAT_EQ(o.x, 640 - c.radius - 1);
        EXPECT_FLOAT_EQ(o.vx, -3);
        EXPECT_FLOAT_EQ(o.vy, -2);
        EXPECT_EQ(world.particle_next, 0);  // no explosion
    }
}

TEST_F(Objects, DestroyedCreatureWithoutBonusExplodes)
{
    const unsigned seed = seed_for_first_mod4(0);
    ASSERT_NE(seed, 0u);
    world_srand(seed);
    Object& o = put_object(1, TYPE_BALL, 200, 200);
    destroy_object(1);
    EXPECT_EQ(o.live, 0);
    EXPECT_EQ(o.type, TYPE_BALL);
    EXPECT_EQ(world.particle_next, 51);
}

// Levels 50 and 51 sit on either side of the cooperative limit: at 50 the letter stays dead, from
// 51 it comes back. In a death match even level 0 brings it back.
struct ThiefCase {
    int mode;
    int level;
    int live_after;
    char letter_after;
};

TEST_F(Objects, ThiefLetterReturnsAsGoodieLateOrInDeathMatch)
{
    const ThiefCase cases[] = {
        {MODE_COOPERATIVE, 50, 0, 'T'},
        {MODE_COOPERATIVE, 51, 1, 'G'},
        {MODE_DEATH_MATCH, 0, 1, 'G'},
    };
    for (const ThiefCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        reset_test_world();
        world.game_mode = c.mode;
        world.level = c.level;
        Object& o = put_object(1, TYPE_LETTER, 300, 436);
        o.letter = 'T';
        destroy_object(1);
        EXPECT_EQ(o.live, c.live_after);
        EXPECT_EQ(o.letter, c.letter_after);
        // It starts at 436, too close to the bottom, and is moved to 431 in all three cases,
        // including the one where it stays dead.
        EXPECT_FLOAT_EQ(o.y, 440 - 8 - 1);
        EXPECT_EQ(world.particle_next, 51);
        EXPECT_GE(world.particles[0].colour, 192);  // the thief's own colours
    }
}

TEST_F(Objects, ApplepolisherExplodes)
{
    put_object(1, TYPE_APPLEPOLISHER, 320, 220);
    destroy_object(1);
    EXPECT_EQ(world.objects[1].live, 0);
    // An applepolisher has radius 32, and 32 * 32 * pi / 4 is 804.2; the explosion rounds that up
    // to whole particles.
    EXPECT_EQ(world.particle_next, 805);
}

TEST_F(Objects, ChooseBonusStaysInRange)
{
    struct BonusCase {
        int mode, level, spawn_delay;
        int lowest, highest;  // the values that must all appear
    };
    const BonusCase cases[] = {
        {MODE_COOPERATIVE, 10, -1, 0, 2},
        {MODE_COOPERATIVE, 40, -1, 0, 2},
        {MODE_COOPERATIVE, 99, -1, 0, 5},
        {MODE_DEATH_MATCH, 0, 0, 0, 5},
    };
    for (const BonusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        world.game_mode = c.mode;
        world.level = c.level;
        world.spawn_delay = c.spawn_delay;
        int seen[6] = {};
        // Enough draws that a possible value is practically certain to turn up. The two ASSERTs
        // also guard the index into seen, because they leave the test before a value out of range
        // is used.
        for (int n = 0; n < 20000; n++) {
            int b = choose_bonus();
            ASSERT_GE(b, 0);
            ASSERT_LE(b, c.highest);
            seen[b]++;
        }
        for (int b = c.lowest; b <= c.highest; b++)
            EXPECT_GT(seen[b], 0) << "bonus " << b;
    }
}

TEST_F(Objects, GoodiesOnlyAfterTheSpawnDelay)
{
    world.game_mode = MODE_COOPERATIVE;
    world.level = 99;
    world.spawn_delay = 5;
    // The test above demands a 4 at this same mode and level with a delay of -1, so its absence
    // here comes down to the delay alone.
    for (int n = 0; n < 20000; n++)
        ASSERT_NE(choose_bonus(), 4);
}

TEST_F(Objects, ParticleRingWrapsAndOverwritesTheOldest)
{
    // Exactly one full round, after which the index is back at 0 and the next particle replaces
    // the first.
    for (int n = 0; n < MAX_PARTICLES; n++)
        add_particle(n * 2, 0, 0, 0, 1, 5);
    EXPECT_EQ(world.particle_next, 0);
    add_particle(-7, 9, -3, 5, 42, 8);
    EXPECT_EQ(world.particle_next, 1);
    EXPECT_EQ(world.particles[0].x, -3);  // divisions truncate toward zero
    EXPECT_EQ(world.particles[0].y, 4);
    EXPECT_EQ(world.particles[0].vx, -1);
    EXPECT_EQ(world.particles[0].vy, 2);
    EXPECT_EQ(world.particles[0].colour, 42);
    EXPECT_EQ(world.particles[0].life, 8);
    // Slot 1 still holds 2 / 2 = 1 from the filling loop, so the wrapped write touched one slot
    // only.
    EXPECT_EQ(world.particles[1].x, 1);
    clear_particles();
    EXPECT_EQ(live_particles(), 0);
}

// count is the number of whole steps round the circle. The step is 8 / r^2 radians, so a ball with
// r = 8 steps by 0.125, and 6.283 / 0.125 = 50.27 makes 51 particles.
struct ExplodeCase {
    int type;
    int count;
    int colour_base;
};

TEST_F(Objects, ExplosionCountsAndFigures)
{
    const ExplodeCase cases[] = {
        {TYPE_PLAYER, 154, 160},  // player index 1
        {TYPE_BALL, 51, 64},
        {TYPE_BBALL, 202, 128},
        {TYPE_APPLEPOLISHER, 805, 64},
        {TYPE_LUNATIC, 29, 96},
    };
    for (const ExplodeCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Rewinds the ring so that the burst starts at slot 0 and its length can be read straight
        // from particle_next.
        world.particle_next = 0;
        explode(100, 50, c.type, ' ', 1);
        ASSERT_EQ(world.particle_next, c.count);
        for (int n = 0; n < c.count; n++) {
            const Particle& p = world.particles[n];
            ASSERT_EQ(p.x, 100 * 128);
            ASSERT_EQ(p.y, 50 * 128);
            ASSERT_GE(p.colour, c.colour_base);
            ASSERT_LT(p.colour, c.colour_base + 32);
            ASSERT_GE(p.life, 10);
            ASSERT_LT(p.life, 110);
            // Speeds are drawn from 10 to 3105 and halved when stored, hence the limit of about
            // 1553; the 1 leaves room for rounding.
            double speed = std::sqrt((double)p.vx * p.vx + (double)p.vy * p.vy);
            ASSERT_LE(speed, 3106 / 2 + 1);
        }
    }
}

struct ImplosionCase {
    int r;
    int count;
};

TEST_F(Objects, CreationEffectConvergesOnTheNewObject)
{
    const ImplosionCase cases[] = {{14, 153}, {8, 50}, {32, 804}};
    for (const ImplosionCase& c : cases) {
        SCOPED_TRACE(c.r);
        world.particle_next = 0;
        creation_effect(c.r, 500, 100, 64);
        ASSERT_EQ(world.particle_next, c.count);
        for (int n = 0; n < c.count; n++) {
            const Particle& p = world.particles[n];
            // The same 50 ticks a creator takes to hatch, so the particles arrive as the object
            // appears.
            ASSERT_EQ(p.life, 50);
            ASSERT_GE(p.colour, 64);
            ASSERT_LT(p.colour, 96);
            // Start inside the middle disc, end within 0.9 r of the object
            // (positions in pixels * 256: arena units * 128).
            double sx = p.x / 128.0 - 320, sy = p.y / 128.0 - 220;
            ASSERT_LE(sx * sx + sy * sy, 220.0 * 220.0 + 1);
            // Where the particle will be after its 50 ticks. A velocity that is short by one unit
            // adds up to 50 / 128, about 0.39 arena units, over that time, which is why the limit
            // has 1.5 to spare.
            double ex = (p.x + 50.0 * p.vx) / 128.0 - 500, ey = (p.y + 50.0 * p.vy) / 128.0 - 100;
            ASSERT_LE(std::sqrt(ex * ex + ey * ey), 0.9 * c.r + 1.5);
        }
    }
}

// Every particle of every type's burst, against the directions worked out
// as each explosion once did, sin and cos at every step.
TEST_F(Objects, ExplosionDirectionsAreTheLiveSinesAndCosines)
{
    // Runs one past the last type on purpose. A type with radius 0 takes a step of a full turn and
    // so makes a single particle.
    for (int type = 0; type <= TYPE_COUNT; type++) {
        SCOPED_TRACE(type);
        world.particle_next = 0;
        world_srand(5);
        explode(300, 200, type, 'M', 2);
        const int made = world.particle_next;
        world_srand(5);
        const int r = type_radius(type);
        const double step = r > 0 ? 2 * 3.14159265358979323846 * 4 / (double)(r * r) /
                                        3.14159265358979323846
                                  : 2 * 3.14159265358979323846;
        // The angle is a float while the step is a double, so every addition rounds. That drift is
        // part of the expected directions; keeping the angle in double would change some of them.
        float a = 0;
        int n = 0;
        do {
            int speed = world_rand() % 3096 + 10;
            // These two draws stand for the particle's colour and life. They are thrown away here
            // but must be taken, or the next speed would come from the wrong number.
            world_rand();
            world_rand();
            // Stops before reading slots this burst did not fill; the count after the loop catches
            // the opposite case, a burst that made too many.
            ASSERT_LT(n, made);
            ASSERT_EQ(world.particles[n].vx, (int)(std::sin((double)a) * speed) / 2) << n;
            ASSERT_EQ(world.particles[n].vy, (int)(std::cos((double)a) * speed) / 2) << n;
            n++;
            a = (float)(a + step);
        } while ((double)a < 2 * 3.14159265358979323846);
        EXPECT_EQ(made, n);
    }
}

// The particles' speeds and targets are worked out in integers; every
// one must truncate exactly as the double arithmetic does. Every speed an
// explosion can draw against every direction of every type, then values
// that sit on or next to whole products (where only the double arithmetic
// can decide) and a spread of others.
TEST_F(Objects, ParticleSpeedsInIntegersTruncateAsTheDoubleProduct)
{
    std::vector<double> ds;
    for (int type = 0; type <= TYPE_COUNT; type++) {
        const int r = type_radius(type);
        const double step = r > 0 ? 2 * 3.14159265358979323846 * 4 / (double)(r * r) /
                                        3.14159265358979323846
                                  : 2 * 3.14159265358979323846;
        float a = 0;
        do {
            ds.push_back(std::sin((double)a));
            ds.push_back(std::cos((double)a));
            a = (float)(a + step);
        } while ((double)a < 2 * 3.14159265358979323846);
    }
    // Round values give exact products, and their neighbours fall just short of or just past them,
    // which is where truncation changes by one. The filter drops the neighbours of 1 and -1 that
    // are no longer a possible sine.
    for (double d : {0.0, -0.0, 1.0, -1.0, 0.5, -0.25, 0.75, 1.0 / 3, -2.0 / 3, 0.1, 0.2})
        for (double e : {d, std::nextafter(d, 2.0), std::nextafter(d, -2.0)})
            if (std::fabs(e) <= 1)
                ds.push_back(e);
    srand(17);
    for (int k = 0; k < 500; k++)
        ds.push_back((double)rand() / RAND_MAX * 2 - 1);
    // 0 to 4095 takes in every speed an explosion draws, 10 to 3105, with room on both sides.
    for (double d : ds)
        for (int s = 0; s < 4096; s++)
            ASSERT_EQ(particle_speed_in_integers(d, s), (int)(d * s)) << d << " * " << s;
}

// An implosion's targets: every offset from the middle disc, for every
// radius a creature has and a spread of others, from positions across the
// arena and beyond it.
TEST_F(Objects, ImplosionTargetsInIntegersTruncateAsTheDoubleSum)
{
    std::vector<double> ks;
    // The scale maps an offset of 220, the rim of the middle disc, to 0.9 of the radius: for r = 8
    // it is about 0.0327, so 220 becomes 7.2.
    for (int r = -40; r <= 300; r++)
        ks.push_back(0.9 * r / 220);
    for (double k : {0.5, -0.5, 0.25, 1.0, -1.0, 1.0 / 3})
        for (double e : {k, std::nextafter(k, 0.0)})
            ks.push_back(e);
    // Small and negative positions matter because at + k * d then crosses zero, where truncation
    // switches from rounding down to rounding up.
    const int ats[] = {0, 1, 14, 100, 319, 320, 500, 639, -7, -640, 4000, 1000000};
    for (double k : ks)
        for (int at : ats)
            for (int d = -330; d <= 330; d++)
                ASSERT_EQ(particle_target_in_integers(at, k, d), (int)(at + k * d))
                    << at << " + " << k << " * " << d;
}

// Replays depend on which random number feeds which figure: an explosion
// draws speed, colour, life per particle; an implosion draws the start
// point (again until it lies in the middle disc), then the colour.
TEST_F(Objects, ParticleFiguresFollowTheRandomStream)
{
    const unsigned seeds[] = {3, 99};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        world.particle_next = 0;
        world_srand(seed);
        explode(100, 50, TYPE_BALL, ' ', 0);
        world_srand(seed);
        float a = 0;
        for (int n = 0; n < 3; n++) {
            int speed = world_rand() % 3096 + 10;
            int colour = 64 + world_rand() % 32;
            int life = world_rand() % 100 + 10;
            const Particle& p = world.particles[n];
            EXPECT_EQ(p.vx, (int)(std::sin((double)a) * speed) / 2) << n;
            EXPECT_EQ(p.vy, (int)(std::cos((double)a) * speed) / 2) << n;
            EXPECT_EQ(p.colour, colour) << n;
            EXPECT_EQ(p.life, life) << n;
            // The same step as in the game for a ball, 8 / 64 = 0.125 radians, spelled out with
            // 64.0 as the squared radius.
            a = (float)(a + 2 * 3.14159265358979323846 * 4 / 64.0 / 3.14159265358979323846);
        }

        world.particle_next = 0;
        world_srand(seed);
        creation_effect(8, 500, 100, 64);
        world_srand(seed);
        for (int n = 0; n < 3; n++) {
            int px, py;
            // A point outside the disc costs two draws and both coordinates are drawn again, so
            // the number of draws per particle varies. Testing x before drawing y would shift
            // everything after it.
            do {
                px = world_rand() % 640;
                py = world_rand() % 440;
            } while ((px - 320) * (px - 320) + (py - 220) * (py - 220) > 220 * 220);
            int colour = 64 + world_rand() % 32;
            const Particle& p = world.particles[n];
            EXPECT_EQ(p.x, px * 128) << n;
            EXPECT_EQ(p.y, py * 128) << n;
            EXPECT_EQ(p.colour, colour) << n;
        }
    }
}

}  // namespace
