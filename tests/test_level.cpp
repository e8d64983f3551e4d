// test_level.cpp -- level set-up for every mode, the waves, the level
// actions and the scores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/game_env.h"
#include "support/temp_dir.h"
#include "support/world_helpers.h"
#include "world/hooks.h"
#include "world/world.h"
#include "frontend/settings.h"

namespace {

// Gives each test a reset world already in STATE_PLAYING. SetUp runs once per test, so a test that
// loops over several cases has to repeat the resets and set the state itself, as the death match
// and final level tests do. The scratch directory is a member, so it is constructed before SetUp
// runs.
class Level : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
    }
    TempDir tmp;  // set-up may save the settings here
};

// One tick of the level logic as the main loop sees it.
void logic_tick()
{
    // level_logic decides from world.live_count, not from the table, so the counts must be brought
    // up to date first. Tests that set live_count by hand call level_logic directly, since a
    // recount here would overwrite their numbers.
    recount_types();
    level_logic();
}

// Checks the pairs of occupied slots for overlap. ASSERT in a helper returns from the helper only,
// so a test calling this carries on after a failure here.
void expect_placed_apart()
{
    for (int i = 0; i < world.object_count; i++) {
        const Object& a = world.objects[i];
        // A creator can have live 0 and still hold its place for what will hatch there, so it is
        // checked like a live creature. Other dead records may hold old positions and are skipped.
        if (a.live == 0 && a.type != TYPE_CREATOR)
            continue;
        ASSERT_GE(a.x, 30);
        ASSERT_LT(a.x, 610);
        ASSERT_GE(a.y, 30);
        ASSERT_LT(a.y, 410);
        for (int j = i + 1; j < world.object_count; j++) {
            const Object& b = world.objects[j];
            if (b.live == 0 && b.type != TYPE_CREATOR)
                continue;
            float dx = a.x - b.x, dy = a.y - b.y;
            float r = (float)(a.radius + b.radius);
            // Comparing squares avoids a square root. Circles that just touch pass: radii 10 and
            // 10 need a squared distance of at least 400.
            ASSERT_GE(dx * dx + dy * dy, r * r) << i << " and " << j;
        }
    }
}

// One cooperative set-up; count is the whole table after it, players included.
struct SizeCase {
    int players;
    int level;
    int count;
};

class CooperativeSizes : public Level, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CooperativeSizes, TableHoldsPlayersBigBallsAndBalls)
{
    const SizeCase& c = GetParam();
    world.player_count = c.players;
    world.level = c.level;
    level_setup();
    // Set-up only queues the change of start level as an event, so start_level can be checked
    // below only after the queue has run.
    world_run_events();
    ASSERT_EQ(world.object_count, c.count);
    // Integer division: levels 0 to 89 give no big ball, levels 90 to 98 give one.
    const int bballs = c.level / 90;
    for (int s = 0; s < world.object_count; s++) {
        const Object& o = world.objects[s];
        // Slots are filled in a fixed order: players, then big balls, then balls. With 5 players
        // on level 94, slots 0 to 4 are players, slot 5 is the big ball and slots 6 to 27 are
        // balls.
        int type = s < c.players ? TYPE_PLAYER : s < c.players + bballs ? TYPE_BBALL : TYPE_BALL;
        ASSERT_EQ(o.type, type) << s;
        ASSERT_EQ(o.live, s < c.players ? 5 : 1);
        ASSERT_EQ(o.saved_live, o.live);
        ASSERT_EQ(o.timer, s < c.players ? 100 : 0);
        ASSERT_EQ(o.link, -1);
        ASSERT_EQ(o.radius, type_radius(type));
        ASSERT_EQ(o.vx, 0);
        ASSERT_EQ(o.letter, ' ');
    }
    expect_placed_apart();
    // The wait before the waves shrinks as levels rise: level 0 gives 1000 / 1 + 100 = 1100 ticks,
    // level 98 gives 1000 / 99 + 100 = 110.
    EXPECT_EQ(world.spawn_delay, 1000 / (c.level + 1) + 100);
    EXPECT_EQ(start_level, c.level);
    EXPECT_EQ(max_level, c.level);
}

// Neighbouring levels such as 8 and 9, 35 and 36 or 93 and 94 pin the exact level at which the
// table grows by one.
INSTANTIATE_TEST_SUITE_P(
    Levels, CooperativeSizes,
    ::testing::Values(SizeCase{1, 0, 3}, SizeCase{1, 1, 4}, SizeCase{1, 8, 4}, SizeCase{1, 9, 5},
                      SizeCase{1, 15, 5}, SizeCase{1, 16, 6}, SizeCase{1, 35, 6},
                      SizeCase{1, 36, 7}, SizeCase{1, 48, 7}, SizeCase{1, 49, 8},
                      SizeCase{1, 80, 8}, SizeCase{1, 81, 9}, SizeCase{1, 98, 9},
                      SizeCase{5, 0, 8}, SizeCase{5, 93, 27}, SizeCase{5, 94, 28},
                      SizeCase{5, 98, 28}, SizeCase{3, 50, 15}),
    [](const auto& info) {
        // Test names in gtest must be unique and hold no spaces or punctuation, so the name is
        // built from the two inputs, for instance players5_level93.
        return "players" + std::to_string(info.param.players) + "_level" +
               std::to_string(info.param.level);
    });

struct MassCase {
    int level;
    int difficulty;
    float mass;
};

TEST_F(Level, PlayersAreHeavierOnEasyLevels)
{
    // On medium the expected masses fit a base of 4 with two factors: (5 - level) / 15 extra below
    // level 5 and level / 120 extra below level 25. Level 24 gives 4 * (1 + 24 / 120) = 4.8, and
    // level 25 is back at 4. The inner cast for level 4 rounds the first product to float before
    // the second factor is applied.
    const MassCase cases[] = {
        {0, DIFFICULTY_MEDIUM, (float)(4 * (1 + 5 / 15.0))},
        {4, DIFFICULTY_MEDIUM, (float)((float)(4 * (1 + 1 / 15.0)) * (1 + 4 / 120.0))},
        {24, DIFFICULTY_MEDIUM, 4.8f},
        {25, DIFFICULTY_MEDIUM, 4},
        {25, DIFFICULTY_VERY_EASY, 7},
    };
    for (const MassCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        world.level = c.level;
        world.difficulty = c.difficulty;
        level_setup();
        EXPECT_FLOAT_EQ(world.objects[0].mass, c.mass);
        // Slot 1 is a ball here; its mass must stay 3 whatever the level or difficulty does to the
        // player's.
        EXPECT_FLOAT_EQ(world.objects[1].mass, 3);
    }
}

TEST_F(Level, SetUpLoadsTheDifficultyAndKeepsScores)
{
    world.difficulty = DIFFICULTY_VERY_EASY;
    // Set-up rewrites the player's record, so the score is planted beforehand to show that it is
    // carried over.
    world.objects[0].score = 321;
    world.level = 3;
    level_setup();
    EXPECT_FLOAT_EQ(world.bounce, 15);
    EXPECT_FLOAT_EQ(world.player_accel, 2);
    EXPECT_FLOAT_EQ(world.objects[0].accel, 2);
    EXPECT_EQ(world.objects[0].score, 321);
}

TEST_F(Level, DeathMatchRoundsForSeveralPlayers)
{
    // Players plus balls, indexed by the number of players; entries 0 and 1 are fillers. Four
    // players give 14 slots, that is 4 players and 10 balls.
    const int base[] = {0, 0, 8, 11, 14, 17};
    for (int n = 2; n <= 5; n++) {
        SCOPED_TRACE(n);
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        world.game_mode = MODE_DEATH_MATCH;
        world.player_count = n;
        // Left at 1 as if by an earlier round, so the check for 0 below proves that set-up clears
        // it.
        world.balls_cleared = 1;
        level_setup();
        // Integer division: two players get 1 black hole, three to five get 2.
        const int holes = n / 3 + 1;
        // The extra two are the inspector and the magnetic hole, which follow the black holes as
        // creators. Five players give 17 + 2 + 2 = 21 objects.
        ASSERT_EQ(world.object_count, base[n] + holes + 2);
        for (int s = 0; s < base[n]; s++) {
            ASSERT_EQ(world.objects[s].type, s < n ? TYPE_PLAYER : TYPE_BALL);
            ASSERT_EQ(world.objects[s].live, 1);
            ASSERT_EQ(world.objects[s].timer, s < n ? 99 : 0);
        }
        for (int k = 0; k < holes; k++)
            EXPECT_EQ(world.objects[base[n] + k].create_type, TYPE_BLACK_HOLE);
        EXPECT_EQ(world.objects[base[n] + holes].create_type, TYPE_INSPECTOR);
        EXPECT_EQ(world.objects[base[n] + holes + 1].create_type, TYPE_MAGNETIC_HOLE);
        EXPECT_EQ(world.objects[base[n]].type, TYPE_CREATOR);
        EXPECT_EQ(world.spit_enabled, 1);
        EXPECT_EQ(world.spit_chance, 40);
        EXPECT_EQ(world.balls_cleared, 0);
        expect_placed_apart();
    }
}

TEST_F(Level, DeathMatchAloneAgainstATiedLunatic)
{
    world.game_mode = MODE_DEATH_MATCH;
    level_setup();
    ASSERT_EQ(world.object_count, 2);
    EXPECT_EQ(world.objects[0].type, TYPE_PLAYER);
    EXPECT_EQ(world.objects[0].timer, 99);
    EXPECT_EQ(world.objects[0].live, 1);
    EXPECT_EQ(world.objects[1].type, TYPE_LUNATIC);
    // link holds a slot number, so 0 ties the lunatic to the player; an untied object has -1.
    EXPECT_EQ(world.objects[1].link, 0);
    EXPECT_FLOAT_EQ(world.objects[1].mass, 3.14f);
}

TEST_F(Level, FinalLevelHoldsTheApplepolisher)
{
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        world.player_count = n;
        world.level = 99;
        // Switched on first so that the check for 0 below shows set-up turning it off.
        world.spit_enabled = 1;
        level_setup();
        // The table holds n players, the boss in slot n and nine balls after it.
        ASSERT_EQ(world.object_count, n + 10);
        const Object& boss = world.objects[n];
        EXPECT_EQ(boss.type, TYPE_APPLEPOLISHER);
        EXPECT_EQ(boss.x, 320);
        EXPECT_EQ(boss.y, 220);
        EXPECT_EQ(boss.radius, 32);
        EXPECT_FLOAT_EQ(boss.mass, 34);
        for (int i = 0; i < n; i++) {
            // Players stand evenly on a circle of radius 440 / 3, about 146.7, around the boss.
            // Player 0 has angle 0 and stands at (320, 366.7); with two players, player 1 is
            // opposite at (320, 73.3).
            double theta = 2 * 3.14159265358979323846 * i / n;
            EXPECT_FLOAT_EQ(world.objects[i].x, (float)(std::sin(theta) * 440 / 3 + 320));
            EXPECT_FLOAT_EQ(world.objects[i].y, (float)(std::cos(theta) * 440 / 3 + 220));
            EXPECT_EQ(world.objects[i].live, 5);
            EXPECT_EQ(world.objects[i].timer, 100);
        }
        for (int s = n + 1; s < n + 10; s++) {
            EXPECT_EQ(world.objects[s].type, TYPE_BALL);
            EXPECT_FLOAT_EQ(world.objects[s].accel, world.ball_accel);
        }
        EXPECT_EQ(world.spit_enabled, 0);
        expect_placed_apart();
    }
}

TEST_F(Level, FailedPlacementStopsTheFillingAndLeavesNoStaleCreature)
{
    // A stale record later in the table, with a huge radius, blocks every
    // candidate until its own slot is rewritten.
    world.player_count = 1;
    world.level = 99;
    // Slot 10 is the last of the 11 this level uses, so it still blocks while the earlier balls
    // look for a place. The farthest allowed position is about 350 from (320, 220), well inside a
    // radius of 2000.
    world.objects[10].radius = 2000;
    world.objects[10].x = 320;
    world.objects[10].y = 220;
    world.objects[5].type = TYPE_CREATOR;  // a creator left over from before
    world.objects[5].timer = 20;
    world.level_action_timer = 7;
    level_setup();
    // The count covers the whole planned table even though the filling stopped, so the unfilled
    // slots must be dead and must not be creators, or they would come to life as leftovers.
    EXPECT_EQ(world.object_count, 11);
    EXPECT_EQ(world.objects[0].live, 5);
    // The player and the boss stand at fixed positions and need no search, so they survive the
    // failure.
    EXPECT_EQ(world.objects[1].type, TYPE_APPLEPOLISHER);
    for (int s = 2; s < 11; s++) {
        EXPECT_EQ(world.objects[s].live, 0) << s;
        EXPECT_NE(world.objects[s].type, TYPE_CREATOR) << s;
    }
    EXPECT_EQ(world.level_action_timer, 7);  // not reset after an early stop
    recount_types();
    EXPECT_EQ(world.live_count[TYPE_BALL], 0);
    EXPECT_EQ(world.live_count[TYPE_APPLEPOLISHER], 1);
}

TEST_F(Level, FailedDeathMatchPlacementCreatesNoHoles)
{
    world.game_mode = MODE_DEATH_MATCH;
    world.player_count = 2;
    // Slot 7 is the last of the 8 for two players and six balls. Players are placed by search in
    // this mode too, so here even slot 0 fails and nothing is left alive.
    world.objects[7].radius = 2000;
    world.objects[7].x = 320;
    world.objects[7].y = 220;
    world.objects[3].live = 1;  // a ball from the last round
    world.objects[3].type = TYPE_BALL;
    level_setup();
    EXPECT_EQ(world.object_count, 8);
    for (int s = 0; s < 8; s++) {
        EXPECT_EQ(world.objects[s].live, 0) << s;
        EXPECT_NE(world.objects[s].type, TYPE_CREATOR) << s;
    }
}

TEST_F(Level, LevelZeroNeverSpawnsAndClearingItAdvances)
{
    world.level = 0;
    level_setup();
    ASSERT_EQ(world.object_count, 3);
    // The spawn delay on level 0 is 1100 ticks, so 3000 ticks run well past the point where waves
    // would begin.
    for (int t = 0; t < 3000; t++)
        logic_tick();
    EXPECT_EQ(world.object_count, 3);
    EXPECT_EQ(world.level_action_timer, 0);

    // Both balls knocked out: 50 ticks later the next sector is set up.
    world.objects[1].live = 0;
    world.objects[2].live = 0;
    // Three lives make the bonus easy to tell apart: 3 * 20 = 60, where an untouched player would
    // earn 100.
    world.objects[0].live = 3;
    logic_tick();
    EXPECT_EQ(world.level_action, 3);
    EXPECT_EQ(world.level_action_timer, 50);
    // The tick that notices the win sets the timer to 50 without counting it down. After 49 more
    // ticks the level must still be 0, and the next one changes it.
    for (int t = 0; t < 49; t++)
        logic_tick();
    EXPECT_EQ(world.level, 0);
    logic_tick();
    EXPECT_EQ(world.level, 1);
    EXPECT_EQ(world.object_count, 4);
    EXPECT_EQ(world.objects[0].score, 60);  // 20 per life left
    EXPECT_EQ(world.objects[0].live, 5);
    EXPECT_EQ(world.level_action_timer, 0);
}

TEST_F(Level, NothingElseHappensWhileAnActionIsPending)
{
    world.level = 50;
    level_setup();
    world.level_action_timer = 10;
    world.level_action = 3;
    const int delay = world.spawn_delay;
    // Reads the first value of the stream and seeds again. If the same value comes out after the
    // ticks, level_logic drew nothing while the action was pending.
    world_srand(4);
    int next = world_rand();
    world_srand(4);
    // Nine ticks only: the timer starts at 10, so the action itself does not fire during the
    // check.
    for (int t = 0; t < 9; t++)
        logic_tick();
    EXPECT_EQ(world.spawn_delay, delay);
    EXPECT_EQ(world_rand(), next);
}

TEST_F(Level, HatchingBallKeepsTheLevelGoing)
{
    world.level = 3;
    level_setup();
    for (int s = 1; s < world.object_count; s++)
        world.objects[s].live = 0;
    // The creator has live 0, yet it stands for a ball to come, so the level must not count as
    // won.
    world.objects[1].type = TYPE_CREATOR;
    world.objects[1].create_type = TYPE_BALL;
    logic_tick();
    EXPECT_EQ(world.level_action_timer, 0);
}

TEST_F(Level, CreatureBornDuringTheCountdownCancelsTheWin)
{
    world.level = 3;
    level_setup();
    for (int s = 1; s < world.object_count; s++)
        world.objects[s].live = 0;
    logic_tick();
    ASSERT_EQ(world.level_action_timer, 50);
    // Comes after the win was noticed but before it takes effect. The player has 5 lives, so a win
    // that still went through would show as a score of 100 and level 4.
    create_object(TYPE_BALL);
    for (int t = 0; t < 50; t++)
        logic_tick();
    EXPECT_EQ(world.level, 3);
    EXPECT_EQ(world.level_action_timer, 0);
    EXPECT_EQ(world.objects[0].score, 0);
}

TEST_F(Level, AllPlayersDeadRestartsTheLevel)
{
    world.player_count = 2;
    world.level = 7;
    level_setup();
    world.objects[0].live = 0;
    world.objects[1].live = 0;
    world.objects[0].score = 250;
    logic_tick();
    ASSERT_EQ(world.level_action, 4);
    for (int t = 0; t < 50; t++)
        logic_tick();
    EXPECT_EQ(world.level, 7);
    // A lost level costs each player 100 points, and scores may go below zero: 250 becomes 150 and
    // 0 becomes -100.
    EXPECT_EQ(world.objects[0].score, 150);
    EXPECT_EQ(world.objects[1].score, -100);
    EXPECT_EQ(world.objects[0].live, 5);
    EXPECT_EQ(world.objects[1].live, 5);
    EXPECT_EQ(world.level_restart, 0);
}

TEST_F(Level, RebornPlayerStillCounts)
{
    world.level = 7;
    level_setup();
    world.objects[0].live = 0;
    // A player waiting to be reborn is a creator with live 0. The loss check has to look at
    // create_type as well, or a lone player's death would restart the level at once.
    world.objects[0].type = TYPE_CREATOR;
    world.objects[0].create_type = TYPE_PLAYER;
    world.objects[0].timer = 30;
    logic_tick();
    EXPECT_EQ(world.level_action_timer, 0);
}

TEST_F(Level, LosingOutweighsWinningInTheSameTick)
{
    world.level = 2;
    level_setup();
    // Kills players and balls together, so the conditions for action 3 (won) and action 4 (lost)
    // both hold.
    for (int s = 0; s < world.object_count; s++)
        world.objects[s].live = 0;
    logic_tick();
    EXPECT_EQ(world.level_action, 4);
}

TEST_F(Level, WinningTheLastLevelEndsTheGame)
{
    world.level = 99;
    level_setup();
    world_run_events();
    // The nine balls stay alive: on the last level the boss alone decides the win.
    world.objects[1].live = 0;  // the applepolisher
    logic_tick();
    ASSERT_EQ(world.level_action, 2);
    for (int t = 0; t < 50; t++)
        logic_tick();
    // The state and the start level are checked only after the queued events have run.
    world_run_events();
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(start_level, 0);
    EXPECT_EQ(world.level, 1);
}

// A tick is a plain step: what set-up asks of the rest of the game (the
// start level, the save at the last level, the level-start screen) waits,
// in the order asked, until the step's runner runs it.
TEST_F(Level, SetUpAsksForTheStartLevelTheSaveAndTheScreenAsEventsInOrder)
{
    set_start_level(3);
    const int before = start_level;
    world.level = FINAL_LEVEL;
    level_setup();
    EXPECT_EQ(start_level, before);  // nothing happened yet
    const WorldEvent want[] = {{WORLD_EVENT_START_LEVEL, FINAL_LEVEL},
                               {WORLD_EVENT_SAVE_SETTINGS, 0},
                               {WORLD_EVENT_LEVEL_START, 0}};
    ASSERT_EQ(world_events.count, 3);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(world_events.list[k].kind, want[k].kind) << k;
        EXPECT_EQ(world_events.list[k].arg, want[k].arg) << k;
    }
    world_run_events();
    EXPECT_EQ(start_level, FINAL_LEVEL);
    EXPECT_EQ(world_events.count, 0);
}

// A tick that asks for more sounds than the list holds loses sounds only:
// the screen and the save it asks for after them still happen, in order.
TEST_F(Level, PastTheEventListsRoomSoundsAreDroppedAndCountedScreensKept)
{
    world_drop_events();
    // The counter may already hold drops from earlier, so only the difference is checked.
    const long dropped = world_events.sounds_dropped;
    for (int k = 0; k < MAX_WORLD_EVENTS + 10; k++)
        world_play_sound(SOUND_COLIZE);
    world_save_settings();
    world_level_start_screen(1);
    // Sounds may fill all but 8 entries, which stay reserved for other events. MAX + 10 sounds
    // leave MAX - 8 in the list and 18 dropped; the save and the screen then bring the count to
    // MAX - 6.
    EXPECT_EQ(world_events.count, MAX_WORLD_EVENTS - 6);
    EXPECT_EQ(world_events.sounds_dropped - dropped, 18);
    EXPECT_EQ(world_events.list[world_events.count - 2].kind, WORLD_EVENT_SAVE_SETTINGS);
    EXPECT_EQ(world_events.list[world_events.count - 1].kind, WORLD_EVENT_LEVEL_START);
    EXPECT_EQ(world_events.list[world_events.count - 1].arg, 1);
    world_drop_events();
}

TEST_F(Level, WavesStartAfterTheSpawnDelay)
{
    world.level = 60;
    level_setup();
    const int delay = world.spawn_delay;
    const int count = world.object_count;
    // Level 60 waits 1000 / 61 + 100 = 116 ticks. The loop runs one tick more than the delay,
    // which takes the counter to -1, the value that lets waves begin.
    for (int t = 0; t <= delay; t++)
        logic_tick();
    EXPECT_EQ(world.object_count, count);  // no creature before the delay runs out
    EXPECT_EQ(world.spawn_delay, -1);
    int creators = 0;
    for (int t = 0; t < 3000; t++) {
        logic_tick();
        for (int s = 0; s < world.object_count; s++)
            if (world.objects[s].type == TYPE_CREATOR) {
                creators++;
                // Nothing in logic_tick hatches creators, so they are turned into live creatures
                // by hand. The recount in the next tick then sees them, and the limits on each
                // kind can take effect.
                world.objects[s].type = world.objects[s].create_type;  // hatch at once
                world.objects[s].live = 1;
            }
    }
    EXPECT_GT(creators, 0);
    recount_types();
    // The limits grow with the level: 60 / 20 + 1 = 4 magnetic holes and 4 * 60 - 20 = 220 black
    // holes.
    EXPECT_LE(world.live_count[TYPE_MAGNETIC_HOLE], 60 / 20 + 1);
    EXPECT_LE(world.live_count[TYPE_BLACK_HOLE], 4 * 60 - 20);
    EXPECT_EQ(world.live_count[TYPE_LUNATIC], 0);  // not before level 81
    EXPECT_EQ(world.live_count[TYPE_INSPECTOR], 0);  // not before level 70
}

// How many world_rand() values were taken since world_srand(seed): the next value of
// the stream tells, found by replaying it.
int draws_since(unsigned seed)
{
    // Takes one value itself and leaves the stream seeded again and advanced, so call it last. If
    // nothing was drawn, the first replayed value matches and the result is 0. It finds fewer than
    // 100 draws, else -1, and relies on the value not occurring earlier in the stream.
    const int next = world_rand();
    world_srand(seed);
    for (int k = 0; k < 100; k++)
        if (world_rand() == next)
            return k;
    return -1;
}

// Live creatures of each kind, written straight into world.live_count.
struct Counts {
    int balls, lunatics, black_holes, bballs, inspectors, magnetic_holes;
};

struct DrawCase {
    const char* name;
    int state, mode, level, players, delay;  // delay: spawn_delay before the tick
    Counts counts;
    int draws;
};

// A random number is drawn for a creature only when its condition holds
// (which also keeps the divisions by level away from level 0). The table
// is full, so create_object takes nothing from the stream itself.
TEST_F(Level, EachSpawnDrawsOnlyWhenItsConditionHolds)
{
    const Counts none = {0, 0, 0, 0, 0, 0};
    // Each creature below its limit costs one draw, if the level allows it. On level 85 all six
    // kinds are possible, hence 6 draws; three lunatics reach their limit and leave 5; with every
    // kind at its limit nothing is drawn. In death match the last two rows differ only in the
    // remaining ball: without it the hazards join in and 1 draw becomes 6.
    const DrawCase cases[] = {
        {"attract", STATE_MENU, MODE_COOPERATIVE, 5, 1, 0, none, 3},
        {"attract at the limits", STATE_MENU, MODE_COOPERATIVE, 5, 1, 0, {4, 4, 0, 3, 0, 0}, 3},
        {"attract full", STATE_MENU, MODE_COOPERATIVE, 5, 1, 0, {5, 5, 0, 4, 0, 0}, 0},
        {"last level", STATE_PLAYING, MODE_COOPERATIVE, 99, 1, 0, {14, 0, 0, 2, 0, 0}, 2},
        {"last level full", STATE_PLAYING, MODE_COOPERATIVE, 99, 1, 0, {15, 0, 0, 3, 0, 0}, 0},
        {"level 0", STATE_PLAYING, MODE_COOPERATIVE, 0, 1, 0, none, 0},
        {"still waiting", STATE_PLAYING, MODE_COOPERATIVE, 85, 1, 1, none, 0},
        {"level 11 alone", STATE_PLAYING, MODE_COOPERATIVE, 11, 1, 0, none, 2},
        {"level 11 two players", STATE_PLAYING, MODE_COOPERATIVE, 11, 2, 0, none, 3},
        {"level 19", STATE_PLAYING, MODE_COOPERATIVE, 19, 1, 0, none, 3},
        {"level 60", STATE_PLAYING, MODE_COOPERATIVE, 60, 1, 0, none, 4},
        {"level 85", STATE_PLAYING, MODE_COOPERATIVE, 85, 1, 0, none, 6},
        {"level 85 three lunatics", STATE_PLAYING, MODE_COOPERATIVE, 85, 1, 0, {0, 3, 0, 0, 0, 0}, 5},
        {"level 85 full", STATE_PLAYING, MODE_COOPERATIVE, 85, 1, 0, {340, 3, 320, 292, 1, 5}, 0},
        {"death match alone", STATE_PLAYING, MODE_DEATH_MATCH, 0, 1, 0, {0, 1, 0, 0, 0, 0}, 1},
        {"death match balls left", STATE_PLAYING, MODE_DEATH_MATCH, 0, 3, 0, {1, 3, 0, 0, 0, 0}, 0},
        {"death match lunatic wanted", STATE_PLAYING, MODE_DEATH_MATCH, 0, 3, 0, {1, 2, 0, 0, 0, 0}, 1},
        {"death match balls gone", STATE_PLAYING, MODE_DEATH_MATCH, 0, 3, 0, {0, 2, 0, 0, 0, 0}, 6},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world_extras();
        world.game_state = c.state;
        world.game_mode = c.mode;
        world.level = c.level;
        world.player_count = c.players;
        world.spawn_delay = c.delay;
        world.object_count = MAX_OBJECTS;
        for (int s = 0; s < MAX_OBJECTS; s++)
            put_object(s, s < c.players ? TYPE_PLAYER : TYPE_BALL, 100, 100);
        // Living players and a living boss keep the tick from being taken as a loss or as a win of
        // the last level.
        world.live_count[TYPE_PLAYER] = c.players;
        world.live_count[TYPE_APPLEPOLISHER] = 1;
        world.live_count[TYPE_BALL] = c.counts.balls;
        world.live_count[TYPE_LUNATIC] = c.counts.lunatics;
        world.live_count[TYPE_BLACK_HOLE] = c.counts.black_holes;
        world.live_count[TYPE_BBALL] = c.counts.bballs;
        world.live_count[TYPE_INSPECTOR] = c.counts.inspectors;
        world.live_count[TYPE_MAGNETIC_HOLE] = c.counts.magnetic_holes;
        world_srand(11);
        // Called without recount_types, which would replace the counts just set with those of the
        // filler objects.
        level_logic();
        EXPECT_EQ(draws_since(11), c.draws);
        EXPECT_EQ(world.object_count, MAX_OBJECTS);
    }
}

// The other kinds sit at their limits and draw nothing, so the first random number of the tick
// belongs to the kind under test, and n is the divisor it is tested with.
struct ChanceCase {
    const char* name;
    int level, players;
    Counts counts;  // every other creature held at its limit
    int type, n;
};

// Over many seeds a creature hatches exactly when the first world_rand() % N is
// 0: this pins N, whose parts are integer divisions.
TEST_F(Level, SpawnChancesFollowTheLevel)
{
    // The divisors are written as their parts to show the integer divisions: a black hole on level
    // 7 has 512 / 7 + 412 = 73 + 412 = 485. Company makes balls likelier, with 150 in place of
    // 200, and big balls too, with 500 in place of 700.
    const ChanceCase cases[] = {
        {"ball", 85, 1, {0, 3, 320, 292, 1, 5}, TYPE_BALL, 200 - 85 + 110},
        {"ball with company", 85, 2, {0, 3, 320, 300, 1, 5}, TYPE_BALL, 150 - 85 + 110},
        {"lunatic", 85, 1, {340, 0, 320, 292, 1, 5}, TYPE_LUNATIC, 800 - 85 + 110},
        {"black hole", 7, 1, {28, 0, 0, 0, 0, 0}, TYPE_BLACK_HOLE, 512 / 7 + 412},
        {"bball", 85, 1, {340, 3, 320, 0, 1, 5}, TYPE_BBALL, 700 + 8 + 23},
        {"bball level 13", 13, 1, {52, 0, 32, 0, 0, 0}, TYPE_BBALL, 700 + 32 + 155},
        {"bball with company", 40, 3, {160, 0, 140, 0, 0, 3}, TYPE_BBALL, 500 + 23 + 50},
        {"inspector", 80, 1, {320, 0, 300, 272, 0, 5}, TYPE_INSPECTOR, 2600 - 800},
        {"magnetic hole", 30, 1, {120, 0, 100, 72, 0, 0}, TYPE_MAGNETIC_HOLE, 1000 / 30 + 500},
    };
    for (const ChanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        int hits = 0;
        for (unsigned seed = 1; seed <= 20000; seed++) {
            world_srand(seed);
            // Works out the outcome from the first value of the seed. The world is then reset with
            // the same seed, so level_logic must draw that very value.
            const bool expected = world_rand() % c.n == 0;
            reset_test_world(seed);
            reset_world_extras();
            world.game_state = STATE_PLAYING;
            world.level = c.level;
            world.player_count = c.players;
            for (int s = 0; s < c.players; s++)
                put_player(s, 40.0f + 40 * s, 40);
            world.live_count[TYPE_PLAYER] = c.players;
            world.live_count[TYPE_BALL] = c.counts.balls;
            world.live_count[TYPE_LUNATIC] = c.counts.lunatics;
            world.live_count[TYPE_BLACK_HOLE] = c.counts.black_holes;
            world.live_count[TYPE_BBALL] = c.counts.bballs;
            world.live_count[TYPE_INSPECTOR] = c.counts.inspectors;
            world.live_count[TYPE_MAGNETIC_HOLE] = c.counts.magnetic_holes;
            level_logic();
            // A new creature takes the first slot after the players.
            const Object& o = world.objects[c.players];
            const bool created = world.object_count == c.players + 1 && o.type == TYPE_CREATOR &&
                                 o.create_type == c.type;
            ASSERT_EQ(created, expected) << "seed " << seed;
            hits += created;
        }
        // Guards against a case that passes because nothing ever hatched. The rarest, 1 in 1800,
        // should still come up about 11 times in 20000 seeds.
        EXPECT_GT(hits, 2);
    }
}

TEST_F(Level, DeathMatchAloneScoresTheRound)
{
    struct Case {
        const char* name;
        int player_live;
        int lunatic_live;
        int score;
    };
    // The two results add up: -100 for the player's death and 100 for the lunatic's cancel out
    // when both go in the same tick.
    const Case cases[] = {
        {"player died", 0, 1, -100},
        {"lunatic gone", 1, 0, 100},
        {"both", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_test_world();
        reset_world_extras();
        world.game_state = STATE_PLAYING;
        world.game_mode = MODE_DEATH_MATCH;
        level_setup();
        world.objects[0].live = c.player_live;
        world.objects[1].live = c.lunatic_live;
        logic_tick();
        // The points are given in the tick that ends the round, not after the countdown as in
        // cooperative play.
        EXPECT_EQ(world.objects[0].score, c.score);
        EXPECT_EQ(world.level_action, 1);
        EXPECT_EQ(world.level_action_timer, 50);
        for (int t = 0; t < 50; t++)
            logic_tick();
        EXPECT_EQ(world.objects[0].live, 1);  // a new round
        EXPECT_EQ(world.objects[1].live, 1);
    }
}

TEST_F(Level, DeathMatchRoundEndsWithOneSurvivor)
{
    world.game_mode = MODE_DEATH_MATCH;
    world.player_count = 3;
    level_setup();
    world.objects[0].live = 0;
    logic_tick();
    // Two of three players are still alive, so the round goes on.
    EXPECT_EQ(world.level_action_timer, 0);
    world.objects[1].live = 0;
    logic_tick();
    EXPECT_EQ(world.level_action, 1);
    EXPECT_EQ(world.level_action_timer, 50);
}

TEST_F(Level, DeathMatchHazardsOnlyOnceTheBallsAreGone)
{
    world.game_mode = MODE_DEATH_MATCH;
    world.player_count = 2;
    level_setup();
    // Hatch the holes and the inspector out of the way.
    for (int s = 0; s < world.object_count; s++)
        if (world.objects[s].type == TYPE_CREATOR)
            world.objects[s].timer = 1;
    for (int s = 0; s < world.object_count; s++)
        hatch_creator(s);
    // Taken before any lunatic can be added. The balls of this round lie below this slot, so the
    // clearing loop further down reaches them all.
    const int count = world.object_count;
    for (int t = 0; t < 400; t++) {
        logic_tick();
        for (int s = 0; s < world.object_count; s++)
            if (world.objects[s].type == TYPE_CREATOR && world.objects[s].create_type != TYPE_LUNATIC)
                FAIL() << "hazard before the balls are gone";
    }
    EXPECT_EQ(world.balls_cleared, 0);
    for (int s = world.player_count; s < count; s++)
        if (world.objects[s].type == TYPE_BALL)
            world.objects[s].live = 0;
    logic_tick();
    EXPECT_EQ(world.balls_cleared, 1);
    // Balls coming back do not turn the hazards off again.
    world.objects[2].live = 1;
    world.objects[2].type = TYPE_BALL;
    logic_tick();
    EXPECT_EQ(world.balls_cleared, 1);
}

TEST_F(Level, AttractModeFillsTheArenaBehindTheMenu)
{
    world.game_state = STATE_MENU;
    world.object_count = 8;  // as the game starts: eight empty slots
    int max_balls = 0, max_lunatics = 0, max_bballs = 0, lost = 0;
    // Remembers each slot's live value from the previous tick, so that a change from living to
    // dead can be counted as a loss.
    int was_live[MAX_OBJECTS] = {};
    for (int t = 0; t < 5000; t++) {
        // The full tick is needed here: creators must hatch and creatures must move before
        // anything can fall off the edge.
        world_tick();
        recount_types();
        if (world.live_count[TYPE_BALL] > max_balls)
            max_balls = world.live_count[TYPE_BALL];
        if (world.live_count[TYPE_LUNATIC] > max_lunatics)
            max_lunatics = world.live_count[TYPE_LUNATIC];
        if (world.live_count[TYPE_BBALL] > max_bballs)
            max_bballs = world.live_count[TYPE_BBALL];
        for (int s = 0; s < world.object_count; s++) {
            if (was_live[s] && world.objects[s].live == 0)
                lost++;
            was_live[s] = world.objects[s].live;
        }
    }
    EXPECT_GT(max_balls, 0);
    EXPECT_GT(max_lunatics, 0);
    EXPECT_GT(max_bballs, 0);
    // The same limits as the attract rows of the draw table: 4 lunatics still allow a draw and 5
    // do not, and for big balls the step is from 3 to 4.
    EXPECT_LE(max_lunatics, 5);
    EXPECT_LE(max_bballs, 4);
    EXPECT_GT(lost, 0);  // things fall off the edge
    EXPECT_EQ(world.objects[0].type, 0);  // the player slot is left alone
}

TEST_F(Level, CooperativeLevelZeroPlaysOut)
{
    // The player in slot 0 pushes towards each ball in turn; knocking both
    // out moves the game to the next sector.
    world.level = 0;
    level_setup();
    ASSERT_EQ(world.object_count, 3);
    int t = 0;
    // The tick limit keeps the test from hanging if the level is not won; the check after the loop
    // then reports how far it got.
    for (; t < 20000 && world.level == 0; t++) {
        const Object& p = world.objects[0];
        int target = -1;
        for (int s = 1; s < world.object_count; s++)
            if (world.objects[s].live)
                target = s;
        world.controls[0] = {1, 0};
        // The slot may hold a creator while the player is being reborn; no button is pressed until
        // a player is back in it.
        if (target >= 0 && p.type == TYPE_PLAYER) {
            float dx = world.objects[target].x - p.x, dy = world.objects[target].y - p.y;
            int code;
            // Pushes along the longer axis only. With dx = 30 and dy = -50 the vertical distance
            // is larger and negative, so the code is 7; codes 5 and 6 steer towards smaller and
            // greater x.
            if (std::fabs(dx) > std::fabs(dy))
                code = dx > 0 ? 6 : 5;
            else
                code = dy > 0 ? 8 : 7;
            world.controls[0] = {1, code};
        }
        world_tick();
    }
    EXPECT_EQ(world.level, 1) << "after " << t << " ticks";
    EXPECT_EQ(world.object_count, 4);
}

}  // namespace
