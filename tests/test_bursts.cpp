// test_bursts.cpp -- a world tick's bursts held back and written when the
// tick ends: the particle ring, its next slot and the generator must come
// out exactly as writing each burst at once leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bench/scenes.h"
#include "support/game_env.h"
#include "world/bursts.h"
#include "world/world.h"
#include "world/world_seams.h"

namespace {

enum StepKind {
    BURST,      // explode(type, letter, slot index)
    IMPLOSION,  // creation_effect of radius `type`
    EXHAUST,    // one add_particle
    DRAWS,      // a world_rand() call, as a bonus roll between bursts
    CLEAR,      // clear_particles()
};

struct Step {
    StepKind kind;
    int type;
    int times = 1;
    char letter = ' ';
    int index = 0;
};

struct BurstCase {
    const char* name;
    int start;                  // the ring's next slot before the first step
    std::vector<Step> steps;
    int burst_particles;        // what the bursts write in all
    int taps = 0;               // not 0: the generator's rear tap this far after its front
};

// What a case leaves behind.
struct Result {
    Particle ring[MAX_PARTICLES];
    int next;
    RandomState random;
    int burst_particles;
};

// A ring every slot of which differs from whatever a burst writes, so a
// particle left unwritten shows.
void fill_ring()
{
    for (int n = 0; n < MAX_PARTICLES; n++)
        world.particles[n] = Particle{n * 7, -n, n % 13 - 6, n % 5 - 2, 1 + n % 90, n % 256};
}

void run(const BurstCase& c, bool held, Result* out)
{
    reset_test_world(11);
    fill_ring();
    world.particle_next = c.start;
    if (c.taps != 0)
        world.random.rear = (world.random.front + c.taps) % RANDOM_DEGREE;
    out->burst_particles = 0;
    if (held)
        hold_bursts();
    int k = 0;
    for (const Step& s : c.steps)
        for (int t = 0; t < s.times; t++, k++) {
            switch (s.kind) {
            case BURST: {
                const int before = world.particle_next >= 0 && world.particle_next < MAX_PARTICLES
                                       ? world.particle_next
                                       : 0;
                explode(20 + 37 * k % 600, 20 + 23 * k % 400, s.type, s.letter, s.index);
                out->burst_particles += (world.particle_next - before + MAX_PARTICLES) % MAX_PARTICLES;
                break;
            }
            case IMPLOSION: creation_effect(s.type, 100 + k, 300, 64); break;
            case EXHAUST: add_particle(1000 + k, 2000, -300, 40, 97, 10); break;
            case DRAWS: world_rand(); break;
            case CLEAR: clear_particles(); break;
            }
        }
    if (held)
        let_go_bursts();
    memcpy(out->ring, world.particles, sizeof out->ring);
    out->next = world.particle_next;
    out->random = world.random;
}

// The first slot at which two rings differ, or -1.
int first_difference(const Particle* a, const Particle* b)
{
    for (int n = 0; n < MAX_PARTICLES; n++)
        if (memcmp(&a[n], &b[n], sizeof a[n]) != 0)
            return n;
    return -1;
}

Result at_once, held_back;

// Particles a burst writes: lunatic 29, ball or letter 51, hole 114,
// player or inspector 154, big ball 202, applepolisher 805.
TEST(Bursts, HeldBurstsLeaveTheRingAndTheGeneratorAsBurstsWrittenAtOnce)
{
    const BurstCase cases[] = {
        {"one burst", 0, {{BURST, TYPE_BBALL}}, 202},
        {"less than the ring", 100, {{BURST, TYPE_BBALL, 10}, {DRAWS, 0, 3}, {BURST, TYPE_BALL, 4}}, 2224},
        {"exactly the ring", 0,
         {{BURST, TYPE_APPLEPOLISHER, 4}, {BURST, TYPE_BBALL, 3}, {BURST, TYPE_LUNATIC, 6}}, 4000},
        {"exactly the ring, from the middle", 1234,
         {{BURST, TYPE_APPLEPOLISHER, 4}, {BURST, TYPE_BBALL, 3}, {BURST, TYPE_LUNATIC, 6}}, 4000},
        {"more than the ring", 77, {{BURST, TYPE_BBALL, 25}, {DRAWS, 0, 1}, {BURST, TYPE_BALL, 3}}, 5203},
        {"a full table of big balls", 3999, {{BURST, TYPE_BBALL, 250}}, 50500},
        {"a burst that wraps the ring", 3950, {{BURST, TYPE_BBALL}}, 202},
        {"the last burst wraps, the first is half overwritten", 3000,
         {{BURST, TYPE_APPLEPOLISHER}, {BURST, TYPE_APPLEPOLISHER, 4}}, 4025},
        {"an implosion between bursts", 500,
         {{BURST, TYPE_BBALL, 15}, {IMPLOSION, 14}, {BURST, TYPE_BBALL, 19}, {IMPLOSION, 32},
          {BURST, TYPE_BALL}},
         6919},
        {"an exhaust particle between bursts", 10,
         {{BURST, TYPE_INSPECTOR, 20}, {EXHAUST, 0}, {BURST, TYPE_BBALL, 20}, {EXHAUST, 0, 2}}, 7120},
        {"the ring cleared between bursts", 0,
         {{BURST, TYPE_BBALL, 22}, {CLEAR, 0}, {BURST, TYPE_LUNATIC, 3}}, 4531},
        {"every type, players and letters with their colours", 2500,
         {{BURST, TYPE_PLAYER, 1, ' ', 0}, {BURST, TYPE_PLAYER, 1, ' ', 3}, {BURST, TYPE_BALL},
          {BURST, TYPE_LETTER, 1, 'G'}, {BURST, TYPE_LETTER, 1, 'M'}, {BURST, TYPE_LETTER, 1, 'T'},
          {BURST, TYPE_LETTER, 1, 'A'}, {BURST, TYPE_BLACK_HOLE}, {BURST, TYPE_BBALL},
          {BURST, TYPE_APPLEPOLISHER}, {BURST, TYPE_INSPECTOR}, {BURST, TYPE_MAGNETIC_HOLE},
          {BURST, TYPE_LUNATIC}, {BURST, TYPE_CREATOR}, {BURST, 0}, {BURST, 99},
          {BURST, TYPE_APPLEPOLISHER, 3}},
         4399},
        // More bursts than a tick holds back: the first ones are written
        // when the list fills.
        {"more bursts than are held", 0, {{BURST, TYPE_LUNATIC, 700}}, 20300},
        {"the ring's next slot out of range", 4321, {{BURST, TYPE_BALL, 90}}, 4590},
        // A generator state from outside (a saved game) need not have its
        // taps where seeding puts them.
        {"the generator's taps seven apart", 0, {{BURST, TYPE_BBALL, 40}}, 8080, 7},
        {"the generator's taps together", 100, {{BURST, TYPE_BBALL, 40}}, 8080, 31},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        run(c, false, &at_once);
        run(c, true, &held_back);
        EXPECT_EQ(at_once.burst_particles, c.burst_particles);
        EXPECT_EQ(held_back.burst_particles, c.burst_particles);
        EXPECT_EQ(first_difference(held_back.ring, at_once.ring), -1);
        EXPECT_EQ(held_back.next, at_once.next);
        EXPECT_EQ(memcmp(&held_back.random, &at_once.random, sizeof(RandomState)), 0);
        // The generator moved on past every draw.
        reset_test_world(11);
        EXPECT_NE(memcmp(&held_back.random, &world.random, sizeof(RandomState)), 0);
    }
}

// Outside a tick nothing is held: a burst is in the ring as soon as
// explode returns, for whoever reads it next (drawing, a digest, a save).
TEST(Bursts, OutsideATickABurstIsWrittenAtOnce)
{
    reset_test_world(3);
    fill_ring();
    world.particle_next = 0;
    explode(100, 50, TYPE_BBALL, ' ', 0);
    EXPECT_EQ(world.particle_next, 202);
    for (int n = 0; n < 202; n++) {
        ASSERT_EQ(world.particles[n].x, 100 * 128) << n;
        ASSERT_GE(world.particles[n].life, 10) << n;
        ASSERT_LT(world.particles[n].life, 110) << n;
    }
    EXPECT_EQ(world.particles[202].x, 202 * 7);
}

struct TickCase {
    unsigned seed;
    int first_thrown;  // slots from this one on are thrown out
};

// The tick the held bursts are for: a late level's table full of big
// balls thrown out at once (with the players too: they burst and are
// reborn, an implosion each), against the same tick with every burst
// written as it comes. Every field of the world must agree.
TEST(Bursts, ATickThrowingOutAFullTableOfBigBallsMatchesBurstsWrittenAtOnce)
{
    static Object prepared[MAX_OBJECTS];
    static WorldState before, immediate;
    const TickCase cases[] = {{1, MAX_PLAYERS}, {2, MAX_PLAYERS}, {3, MAX_PLAYERS}, {4, 0}, {5, 0}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.seed);
        reset_test_world(c.seed);
        scene_big_ball_table(prepared);
        world_srand(c.seed);
        scene_full_ring();
        for (int s = c.first_thrown; s < MAX_OBJECTS; s++)
            world.objects[s].vx = 4000;
        before = world;

        bursts_at_once = 1;
        world_tick();
        bursts_at_once = 0;
        immediate = world;
        const uint64_t immediate_digest = world_state_digest();

        world = before;
        world_tick();
        int burst = 0;
        for (int s = MAX_PLAYERS; s < MAX_OBJECTS; s++)
            burst += world.objects[s].live == 0;
        // Enough bursts that most of them are overwritten in the tick.
        EXPECT_GT(burst * 202, 2 * MAX_PARTICLES) << burst;
        EXPECT_EQ(world_state_digest(), immediate_digest);
        EXPECT_EQ(first_difference(world.particles, immediate.particles), -1);
        EXPECT_EQ(world.particle_next, immediate.particle_next);
        EXPECT_EQ(memcmp(&world.random, &immediate.random, sizeof(RandomState)), 0);
        EXPECT_EQ(memcmp(world.objects, immediate.objects, sizeof world.objects), 0);
    }
}

}  // namespace
