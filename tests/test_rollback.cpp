// test_rollback.cpp -- two machines in one process, each its own world,
// fed the same buttons with different arrival timing through the rollback
// core: every confirmed tick's digest is the plain run's, each sound of a
// tick plays once, screens happen once at their confirmed tick, the
// particle ring ends as the plain run's, and a machine's own press steers
// its player in the tick it is pressed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/input.h"
#include "session/netplay.h"
#include "platform/buttons.h"
#include "render/frame.h"
#include "shell/startup.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/hooks.h"
#include "world/rollback.h"
#include "world/world.h"

namespace {

constexpr int TICKS = 3000;
constexpr int MACHINES = 2;
constexpr int REFERENCE = MACHINES;  // the plain run's index in the records

// Player p's key slot k, as the network game numbers them.
int slot_button(int p, int k) { return JOY_BUTTON_BASE + JOY_FIRST_BUTTON + 4 * p + k; }

RollbackInput script[MACHINES][TICKS];

// Each machine holds a set of its four slots for 1 to 20 ticks, then
// another: the guess (the last buttons heard) is often right, not always.
void make_script(uint32_t seed, int pauses)
{
    for (int m = 0; m < MACHINES; m++) {
        uint32_t r = seed + 977u * (uint32_t)m;
        int t = 0;
        while (t < TICKS) {
            r = r * 1103515245u + 12345u;
            uint32_t slots = (r >> 16) & 15u;
            r = r * 1103515245u + 12345u;
            int hold = 1 + (int)((r >> 16) % 20);
            for (int k = 0; k < hold && t < TICKS; k++, t++)
                script[m][t] = RollbackInput{0, slots};
        }
    }
    for (int t = 200; pauses && t < TICKS; t += 331)
        script[1][t].pad = 1;
}

// --- The tick step: the buttons into control records, then the tick ------

const RollbackInput* step_in = nullptr;
int step_machines = 0;

int held(int button)
{
    for (int m = 0; m < step_machines; m++)
        for (int k = 0; k < 4; k++)
            if (button == slot_button(m, k) && (step_in[m].slots >> k & 1u))
                return 1;
    return 0;
}

// Who is running which tick, for the records the hooks keep.
int active = 0;
uint32_t running_tick = 0;
const Rollback* active_rb = nullptr;

// Most sounds of each kind any run of a tick asked for, per machine.
int most_asked[MACHINES + 1][TICKS][SOUND_COUNT];
int played[MACHINES + 1][TICKS][SOUND_COUNT];
struct Blocking {
    uint32_t tick;
    int kind;
    int arg;
};
std::vector<Blocking> blocking[MACHINES + 1];

void step(const RollbackInput* in, int machines)
{
    running_tick = active_rb ? active_rb->next : running_tick;
    step_in = in;
    step_machines = machines;
    if (world.game_state == STATE_PLAYING)
        write_controls(held);
    world_tick();
    int n[SOUND_COUNT] = {};
    for (int k = 0; k < world_events.count; k++)
        if (world_event_is_sound(world_events.list[k]))
            n[world_events.list[k].arg]++;
    for (int id = 0; id < SOUND_COUNT; id++)
        if (n[id] > most_asked[active][running_tick][id])
            most_asked[active][running_tick][id] = n[id];
}

int count_sound(int id)
{
    played[active][running_tick][id]++;
    return -1;
}
void note_screen(int restarted) { blocking[active].push_back({running_tick, WORLD_EVENT_LEVEL_START, restarted}); }
void note_ending() { blocking[active].push_back({running_tick, WORLD_EVENT_ENDING, 0}); }
void note_save() { blocking[active].push_back({running_tick, WORLD_EVENT_SAVE_SETTINGS, 0}); }
void note_start_level(int level) { blocking[active].push_back({running_tick, WORLD_EVENT_START_LEVEL, level}); }

// --- The machines ------------------------------------------------------------

struct Message {
    long arrives;  // frame
    uint32_t tick;
    RollbackInput in;
};

struct Machine {
    Rollback rb;
    WorldState state;
    uint64_t digest[TICKS];
    int digests;
    std::vector<Message> inbox;  // in the order sent, which is the order they arrive
    size_t read;
    long last_arrival;
};

Machine machines[MACHINES];  // static: a ring of states is a megabyte
WorldState start_state;
uint64_t plain_digest[TICKS];
Control plain_controls[TICKS][MACHINES];
int plain_is_player[TICKS][MACHINES];
uint64_t plain_final_full;

void on_confirmed(uint32_t tick, uint64_t digest)
{
    Machine& mc = machines[active];
    ASSERT_EQ((int)tick, mc.digests) << "machine " << active;
    mc.digest[mc.digests++] = digest;
}

struct LinkCase {
    const char* name;
    int window;
    int a_to_b_min, a_to_b_max;  // frames a message takes, each way
    int b_to_a_min, b_to_a_max;
    uint32_t seed;
    int level_won;  // the level is cleared at the start: a screen 51 ticks in
    int pauses;     // machine 1 presses "pause" now and then
};

// The pause button of the test: pad bit 0.
int pause_pressed(const RollbackInput* in, int machines)
{
    for (int m = 0; m < machines; m++)
        if (in[m].pad & 1u)
            return 1;
    return 0;
}
std::vector<uint32_t> paused_at[MACHINES];

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class RollbackGame : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override
    {
        reset_test_world(11);
        reset_world_extras();
        set_world_hooks(WorldHooks{count_sound, note_screen, note_ending, note_save, note_start_level});
        for (int p = 0; p < MAX_PLAYERS; p++)
            for (int k = 0; k < 4; k++) {
                player_keys[p][k] = slot_button(p, k);
                player_alt_keys[p][k] = -1;
            }
        control_scheme[0] = 0;  // eight ways
        control_scheme[1] = 1;  // rotation
        memset(most_asked, 0, sizeof most_asked);
        memset(played, 0, sizeof played);
        for (auto& b : blocking)
            b.clear();
        world.game_mode = MODE_COOPERATIVE;
        world.player_count = MACHINES;
        world.level = 0;
        world.game_state = STATE_PLAYING;
        level_setup();
        world_drop_events();
        if (GetParam().level_won)
            for (int s = MACHINES; s < world.object_count; s++)
                world.objects[s].live = 0;
        start_state = world;
    }
    void TearDown() override
    {
        register_hooks();
    }
    TempDir tmp;
};

// The same buttons with every machine's in at once: the true game.
void plain_run()
{
    world = start_state;
    active = REFERENCE;
    active_rb = nullptr;
    for (int t = 0; t < TICKS; t++) {
        running_tick = (uint32_t)t;
        RollbackInput in[MACHINES] = {script[0][t], script[1][t]};
        step(in, MACHINES);
        world_run_events();
        update_particles();  // the frame
        plain_digest[t] = rollback_digest(world);
        for (int m = 0; m < MACHINES; m++) {
            plain_controls[t][m] = world.controls[m];
            plain_is_player[t][m] = world.objects[m].type == TYPE_PLAYER;
        }
    }
    plain_final_full = world_state_digest();
}

TEST_P(RollbackGame, EveryConfirmedTickIsThePlainRunsAndEverySoundPlaysOnce)
{
    const LinkCase& c = GetParam();
    make_script(c.seed, c.pauses);
    plain_run();

    uint32_t r = c.seed;
    auto latency = [&r](int lo, int hi) {
        r = r * 1103515245u + 12345u;
        return lo + (int)((r >> 16) % (uint32_t)(hi - lo + 1));
    };
    for (int m = 0; m < MACHINES; m++) {
        Machine& mc = machines[m];
        mc.state = start_state;
        mc.digests = 0;
        mc.inbox.clear();
        mc.read = 0;
        mc.last_arrival = 0;
        world = start_state;
        rollback_begin(&mc.rb, MACHINES, m, c.window, 0, step);

        mc.rb.after_rerun = update_particles;
        mc.rb.on_confirmed = on_confirmed;
        mc.rb.buttons_wait = pause_pressed;
        paused_at[m].clear();
    }

    long own_checked = 0;
    long frame = 0;
    for (; frame < 20 * TICKS; frame++) {
        for (int m = 0; m < MACHINES; m++) {
            Machine& mc = machines[m];
            Machine& other = machines[1 - m];
            active = m;
            active_rb = &mc.rb;
            world = mc.state;
            while (mc.read < mc.inbox.size() && mc.inbox[mc.read].arrives <= frame) {
                const Message& msg = mc.inbox[mc.read++];
                ASSERT_TRUE(rollback_input(&mc.rb, 1 - m, msg.tick, msg.in));
            }
            const uint32_t t = mc.rb.next;
            if (mc.rb.known_until[m] == t && t < (uint32_t)TICKS && t - mc.rb.confirmed < (uint32_t)c.window) {
                ASSERT_TRUE(rollback_input(&mc.rb, m, t, script[m][t]));
                const int lo = m == 0 ? c.a_to_b_min : c.b_to_a_min;
                const int hi = m == 0 ? c.a_to_b_max : c.b_to_a_max;
                long at = frame + latency(lo, hi);
                other.last_arrival = at = at > other.last_arrival ? at : other.last_arrival;
                other.inbox.push_back({at, t, script[m][t]});
            }
            int result = rollback_frame(&mc.rb);
            if (result == ROLLBACK_BUTTONS) {
                // The pause: run here, in lockstep, once the tick is certain;
                // then the tick itself and rollback again after it.
                const uint32_t at = mc.rb.next;
                ASSERT_EQ(mc.rb.confirmed, at);
                paused_at[m].push_back(at);
                RollbackInput in[MACHINES] = {rollback_buttons(&mc.rb, 0, at), rollback_buttons(&mc.rb, 1, at)};
                running_tick = at;
                step(in, MACHINES);
                rollback_run_events(&mc.rb, at);
                on_confirmed(at, rollback_digest(world));
                rollback_resume(&mc.rb, at + 1);
                result = ROLLBACK_RAN;
            }
            // A screen's tick ran too (confirmed, its screen run by then).
            if (result != ROLLBACK_WAITING) {
                update_particles();  // the frame drawn
                const uint32_t ran = mc.rb.next - 1;
                // The machine's own buttons steer its player in the very
                // tick they are pressed, guess or not.
                if (world.objects[m].type == TYPE_PLAYER && plain_is_player[ran][m]) {
                    ASSERT_EQ(world.controls[m].mode, plain_controls[ran][m].mode) << "tick " << ran;
                    ASSERT_EQ(world.controls[m].buttons, plain_controls[ran][m].buttons) << "tick " << ran;
                    own_checked++;
                }
            }
            mc.state = world;
        }
        if (machines[0].rb.confirmed == (uint32_t)TICKS && machines[1].rb.confirmed == (uint32_t)TICKS)
            break;
    }
    ASSERT_LT(frame, 20 * TICKS) << "the game stopped";

    for (int m = 0; m < MACHINES; m++) {
        const Machine& mc = machines[m];
        const RollbackStats& s = mc.rb.stats;
        ASSERT_EQ(mc.digests, TICKS);
        for (int t = 0; t < TICKS; t++)
            ASSERT_EQ(mc.digest[t], plain_digest[t]) << "machine " << m << " tick " << t;
        // Explosions of guesses that never happened are gone and the true
        // ones are there, none twice: the particles are the plain run's.
        world = mc.state;
        EXPECT_EQ(world_state_digest(), plain_final_full) << "machine " << m;

        // A sound of a tick plays at its first run and never again for the
        // same place among the tick's sounds; none of the true run is missed.
        for (int t = 0; t < TICKS; t++)
            for (int id = 0; id < SOUND_COUNT; id++) {
                ASSERT_EQ(played[m][t][id], most_asked[m][t][id]) << "machine " << m << " tick " << t;
                ASSERT_GE(played[m][t][id], played[REFERENCE][t][id]) << "machine " << m << " tick " << t;
            }
        EXPECT_GT(s.reruns, 0) << "the guesses were never wrong: the test proves nothing";
        EXPECT_GT(s.sounds_repeated, 0);
        EXPECT_LE(s.largest_window, c.window);
        // Screens, saves and the start level: only where the true game has
        // them, once, after the tick's buttons were all in.
        if (c.level_won) {
            EXPECT_GE(blocking[REFERENCE].size(), 2u);
        }
        ASSERT_EQ(blocking[m].size(), blocking[REFERENCE].size()) << "machine " << m;
        for (size_t k = 0; k < blocking[m].size(); k++) {
            EXPECT_EQ(blocking[m][k].tick, blocking[REFERENCE][k].tick);
            EXPECT_EQ(blocking[m][k].kind, blocking[REFERENCE][k].kind);
            EXPECT_EQ(blocking[m][k].arg, blocking[REFERENCE][k].arg);
        }
        if (c.pauses) {
            std::vector<uint32_t> want;
            for (int t = 200; t < TICKS; t += 331)
                want.push_back((uint32_t)t);
            EXPECT_EQ(paused_at[m], want) << "machine " << m;
        }
        printf("%s machine %d: %ld re-runs in %d ticks, %ld corrections, largest window %d, "
               "%ld sounds played, %ld not played again\n",
               c.name, m, s.reruns, TICKS, s.corrections, s.largest_window, s.sounds_played, s.sounds_repeated);
    }
    EXPECT_GT(own_checked, TICKS);
}

INSTANTIATE_TEST_SUITE_P(
    Links, RollbackGame,
    ::testing::Values(LinkCase{"lan", 8, 0, 1, 0, 1, 3, 0, 0},
                      LinkCase{"uneven", 8, 1, 2, 3, 6, 5, 0, 0},
                      LinkCase{"slow_past_the_window", 4, 3, 6, 4, 8, 7, 0, 0},
                      LinkCase{"jittery", 8, 0, 7, 1, 7, 9, 0, 0},
                      LinkCase{"pauses", 8, 1, 6, 2, 7, 11, 0, 1},
                      LinkCase{"a_level_won", 8, 1, 5, 2, 7, 13, 1, 0}),
    [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The digest the machines compare is the lockstep game's: the world's with
// the particle ring cleared, taken without clearing anything.
TEST(RollbackDigest, IsTheWorldsWithoutItsParticlesAndChangesNothing)
{
    reset_test_world(3);
    world.player_count = 2;
    world.game_state = STATE_PLAYING;
    level_setup();
    world_drop_events();
    for (int t = 0; t < 200; t++)
        world_tick();
    world_drop_events();
    add_particle(100 << 8, 100 << 8, 256, 0, 7, 20);
    const uint64_t full = world_state_digest();
    const uint64_t d = rollback_digest(world);
    EXPECT_EQ(d, netplay_digest());
    EXPECT_EQ(world_state_digest(), full);  // nothing was cleared
    world.particles[world.particle_next].life = 3;  // looks only
    world.particle_next = (world.particle_next + 1) % MAX_PARTICLES;
    EXPECT_EQ(rollback_digest(world), d);
    world.objects[0].x += 1;
    EXPECT_NE(rollback_digest(world), d);
}

}  // namespace
