// test_intro.cpp -- the intro's scene and skip rule, the ending's creatures
// and skip rule, and the two particle bursts, in virtual time.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frontend/intro.h"
#include "frontend/story.h"
#include "render/effects.h"
#include "render/fade.h"
#include "render/framebuffer.h"
#include "render/looks_random.h"
#include "platform/pad.h"
#include "platform/tick_clock.h"
#include "sound/sound.h"
#include "support/game_env.h"
#include "text/vector_font.h"
#include "world/world.h"
#include "platform/platform_seams.h"
#include "render/render_seams.h"
#include "text/text_seams.h"
#include "frontend/frontend_seams.h"

namespace {

// ---------------------------------------------------------------------------
// Bursts

int live_particles(int life)
{
    int n = 0;
    for (const Particle& p : world.particles)
        n += p.life == life;
    return n;
}

// Where a particle stands when its life runs out, in pixels.
double arrival_x(const Particle& p) { return (p.x + 100.0 * p.vx) / 256.0; }
double arrival_y(const Particle& p) { return (p.y + 100.0 * p.vy) / 256.0; }

class Burst : public WorldTest {};

TEST_F(Burst, HexagonGathersOnSixPointsFromAbove)
{
    sound_on = 1;
    memset(sound_play_requests, 0, sizeof sound_play_requests);
    hexagon_burst(90);
    EXPECT_EQ(live_particles(100), 306);
    EXPECT_EQ(world.particle_next, 306);
    EXPECT_EQ(sound_play_requests[SOUND_CREATOR1], 1);
    for (int i = 0; i < 306; i++) {
        const Particle& p = world.particles[i];
        // 51 particles per point, the first point straight above the
        // centre, then on round by 60 degrees towards the left.
        double a = (i / 51) * M_PI / 3;
        EXPECT_NEAR(arrival_x(p), 160 - 90 * sin(a), 1.5) << i;
        EXPECT_NEAR(arrival_y(p), 110 - 90 * cos(a), 1.5) << i;
        EXPECT_GE(p.colour, RAMP_RED);
        EXPECT_LT(p.colour, RAMP_RED + 32);
        // Starting somewhere in the 640 x 440 area from the screen's corner.
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 640 * 256);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 440 * 256);
    }
}

TEST_F(Burst, CentreGathersACreatureInYellow)
{
    sound_on = 0;
    memset(sound_play_requests, 0, sizeof sound_play_requests);
    centre_burst();
    EXPECT_EQ(live_particles(100), 154);
    EXPECT_EQ(sound_play_requests[SOUND_CREATOR1], 0);
    for (int i = 0; i < 154; i++) {
        EXPECT_NEAR(arrival_x(world.particles[i]), 160, 1.5);
        EXPECT_NEAR(arrival_y(world.particles[i]), 110, 1.5);
        EXPECT_LT(world.particles[i].colour, 32);
    }
}

// The burst is looks only: three numbers of the looks stream per
// particle, none of the world's.
TEST_F(Burst, ThreeLooksNumbersPerParticle)
{
    world_srand(5);
    looks_srand(5);
    centre_burst();
    int after = looks_rand();
    int world_after = world_rand();
    looks_srand(5);
    for (int i = 0; i < 3 * 154; i++)
        looks_rand();
    EXPECT_EQ(after, looks_rand());
    world_srand(5);
    EXPECT_EQ(world_after, world_rand());
}

TEST_F(Burst, SequencesWithoutScreenReturnAtOnce)
{
    ASSERT_EQ(screen, nullptr);
    crawl_frames_run = 0;
    add_particle(10, 10, 0, 0, 1, 20);
    intro_sequence();
    EXPECT_EQ(live_particles(20), 1);  // the intro does not clear them
    ending_sequence();
    EXPECT_EQ(live_particles(20), 0);  // the ending does
    EXPECT_EQ(crawl_frames_run, 0);
    EXPECT_EQ(clock_fake_slept(), 0);
}

// ---------------------------------------------------------------------------
// The texts

TEST(IntroText, StoryThenTwoEmptyLinesThenCreditsInDrawableCharacters)
{
    EXPECT_STREQ(intro_lines[0], "Somewhere in the galaxy");
    EXPECT_STREQ(intro_lines[34], "NOW");
    EXPECT_STREQ(intro_lines[55], "...");
    EXPECT_STREQ(intro_lines[56], "");
    EXPECT_STREQ(intro_lines[57], "");
    EXPECT_STREQ(ending_lines[17], "You killer");
    EXPECT_STREQ(ending_lines[30], "");
    int year = 0, team = 0;
    for (int i = 58; i < INTRO_LINES; i++) {
        ASSERT_NE(intro_lines[i], nullptr) << i;
        std::string line = intro_lines[i];
        // Only characters with a glyph: no bars in the credits.
        EXPECT_EQ(line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789 .,'()-+?/%"),
                  std::string::npos)
            << i << ": " << line;
        // Short enough to be read whole before it fades.
        EXPECT_LE(measure_vector_text(25, intro_lines[i]), 2 * 3085) << line;
        year += line.find("2026") != std::string::npos;
        team += line.find("Tumbix team") != std::string::npos;
    }
    EXPECT_EQ(year, 1);
    EXPECT_GE(team, 1);
}

// ---------------------------------------------------------------------------
// The sequences

struct CreatureDraw {
    int f, x, y, k, eye_distance;
    float angle;
};
std::vector<CreatureDraw> creatures;
void note_creature(int x, int y, float angle, int k, int eye_distance)
{
    creatures.push_back(CreatureDraw{crawl_frame_number, x, y, k, eye_distance, angle});
}

struct PadEvent {
    int f, button, down;
};
std::vector<PadEvent> script;  // in frame order; each applied once
size_t next_event = 0;
int polls = 0;
int release_at_poll = -1;
std::map<int, std::vector<int>> sound_frames;  // sound id -> frames it was asked for
int heard[SOUND_COUNT];

void on_poll()
{
    polls++;
    if (polls == release_at_poll)
        pad_release_all();
    int f = crawl_frame_number;
    while (next_event < script.size() && script[next_event].f <= f) {
        pad_force(script[next_event].button, script[next_event].down);
        next_event++;
    }
    for (int id = 0; id < SOUND_COUNT; id++)
        while (heard[id] < sound_play_requests[id]) {
            heard[id]++;
            sound_frames[id].push_back(f);
        }
}

void skip_strokes(int, int, int, int, int) {}

class Sequence : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        creatures.clear();
        script.clear();
        next_event = 0;
        sound_frames.clear();
        polls = 0;
        release_at_poll = -1;
        memset(sound_play_requests, 0, sizeof sound_play_requests);
        memset(heard, 0, sizeof heard);
        crawl_frames_run = crawl_frames_drawn = 0;
        sound_on = 1;
        draw_creature_hook = note_creature;
        pad_set_update_hook(on_poll);
    }
    void TearDown() override
    {
        draw_creature_hook = nullptr;
        vector_stroke_hook = nullptr;
        pad_set_update_hook(nullptr);
        GameTest::TearDown();
    }
};

TEST_F(Sequence, IntroEndsAtOnceOnAHeldButton)
{
    pad_force(13, 1);
    release_at_poll = 4;
    intro_sequence();
    EXPECT_EQ(crawl_frames_run, 1);
    EXPECT_EQ(polls, 4);  // waited for the release
    EXPECT_EQ(screen_faded, 1);
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    EXPECT_EQ(clip.w, 320);
    EXPECT_EQ(clip.h, 240);
}

TEST_F(Sequence, IntroIgnoresButtonsThatDoNotSkip)
{
    script = {{-650, 4, 1}, {-640, 16, 1}, {-600, 13, 1}};
    release_at_poll = 63;  // two polls into the wait for the release
    intro_sequence();
    EXPECT_EQ(crawl_frame_number, -600);
    EXPECT_EQ(crawl_frames_run, 61);
}

// The whole intro, with its text caught undrawn to save time: the scene's
// events at the frames their lines bring them.
TEST_F(Sequence, IntroSceneRunsOnItsLines)
{
    vector_stroke_hook = skip_strokes;
    intro_sequence();
    EXPECT_EQ(crawl_frames_run, 200 * 168 + 2000 + 660);
    EXPECT_EQ(crawl_frames_drawn, crawl_frames_run);

    EXPECT_EQ(sound_frames[SOUND_START], std::vector<int>{-660});
    // Line 11 enters at f = 2200 - 599: the hexagon; line 34: the creature's burst.
    EXPECT_EQ(sound_frames[SOUND_CREATOR1], (std::vector<int>{1601, 6201}));
    // 98 frames after the burst the creature is there.
    EXPECT_EQ(sound_frames[SOUND_CREATOR2], std::vector<int>{6299});
    // Three rings bounce off it: the red one first, then the green and blue ones.
    ASSERT_EQ(sound_frames[SOUND_COLIZE].size(), 3u);
    EXPECT_GT(sound_frames[SOUND_COLIZE][0], 6299);
    EXPECT_LT(sound_frames[SOUND_COLIZE][0], sound_frames[SOUND_COLIZE][1]);
    EXPECT_LT(sound_frames[SOUND_COLIZE][1], sound_frames[SOUND_COLIZE][2]);
    // The red ring closes in from 90 at 0.75 a frame to 11.
    EXPECT_NEAR(sound_frames[SOUND_COLIZE][0] - 6300, (90 - 11) / 0.75, 2);
    // The green ring from the screen's corners at 0.3 a frame, from line 44.
    EXPECT_NEAR(sound_frames[SOUND_COLIZE][1] - (200 * 44 - 599), (194.16 - 11) / 0.3, 2);
    EXPECT_NEAR(sound_frames[SOUND_COLIZE][2] - (200 * 46 - 599), (194.16 - 11) / 0.3, 2);
    // The big ball rises from line 57 and meets the creature 133 frames later.
    EXPECT_EQ(sound_frames[SOUND_END], std::vector<int>{200 * 57 - 599 + 133});

    ASSERT_FALSE(creatures.empty());
    const CreatureDraw& first = creatures.front();
    EXPECT_EQ(first.f, 6300);
    EXPECT_EQ(first.x, 160);
    EXPECT_EQ(first.y, 110);
    EXPECT_EQ(first.k, 0);
    EXPECT_EQ(first.eye_distance, 10);
    EXPECT_FLOAT_EQ(first.angle, (float)M_PI);  // looking up, for one frame
    EXPECT_FLOAT_EQ(creatures[1].angle, (float)(M_PI / 4));
    // Knocked upwards at 10 pixels a frame.
    for (const CreatureDraw& c : creatures) {
        if (c.f <= 10934) {
            EXPECT_EQ(c.y, 110) << c.f;
        } else if (c.f == 10935) {
            EXPECT_EQ(c.y, 100);
        }
    }
    EXPECT_EQ(creatures.back().y, 110 - 10 * 116);
}

TEST_F(Sequence, EndingOnePlayerStaysInTheMiddle)
{
    world.player_count = 1;
    script = {{1000, 13, 1}, {1001, 13, 0}};
    ending_sequence();
    EXPECT_EQ(crawl_frame_number, 1001);
    ASSERT_FALSE(creatures.empty());
    // The first drawn frame shows no creature.
    EXPECT_EQ(creatures.front().f, -659);
    EXPECT_EQ(creatures.front().y, 239);
    for (const CreatureDraw& c : creatures)
        EXPECT_EQ(c.x, 160);
    // Risen to mid-screen and hovering.
    EXPECT_EQ(creatures.back().y, 109);
}

TEST_F(Sequence, EndingFivePlayersSpreadAndHover)
{
    world.player_count = 5;
    script = {{2000, 13, 1}, {2001, 13, 0}};
    ending_sequence();
    std::map<int, std::vector<CreatureDraw>> by_frame;
    for (const CreatureDraw& c : creatures)
        by_frame[c.f].push_back(c);

    // Low on the screen they stand wider apart.
    const std::vector<CreatureDraw>& rising = by_frame[-659];
    ASSERT_EQ(rising.size(), 5u);
    EXPECT_LT(rising[0].x, 20);
    EXPECT_GT(rising[4].x, 300);

    const std::vector<CreatureDraw>& hover = by_frame[1000];
    ASSERT_EQ(hover.size(), 5u);
    const int want_x[5] = {40, 100, 160, 220, 280};
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(hover[k].k, k);
        EXPECT_NEAR(hover[k].x, want_x[k], 1);
        EXPECT_EQ(hover[k].y, 109);
        EXPECT_EQ(hover[k].eye_distance, 10);
        EXPECT_LE(std::fabs(hover[k].angle), (float)(M_PI / 4));
    }
    // From "died in chaos" (line 11) the eyes open wider.
    EXPECT_EQ(by_frame[1600][0].eye_distance, 10);
    // A damped spring: it overshoots, then settles at 20.
    int widest = 0;
    for (int f = 1601; f < 1700; f++)
        widest = std::max(widest, by_frame[f][0].eye_distance);
    EXPECT_GT(widest, 25);
    EXPECT_LE(widest, 32);
    EXPECT_NEAR(by_frame[1990][0].eye_distance, 20, 1);
}

TEST_F(Sequence, EndingLeavesAfterYouKiller)
{
    world.player_count = 2;
    vector_stroke_hook = skip_strokes;
    ending_sequence();
    EXPECT_EQ(crawl_frames_run, 200 * 31 + 1000 + 660);
    // Line 17 enters at f = 3400 - 599: the creatures rise again, eyes up.
    int rise = 0;
    for (const CreatureDraw& c : creatures)
        if (c.f > 2000 && c.eye_distance == 10) {
            rise = c.f;
            break;
        }
    EXPECT_EQ(rise, 200 * 17 - 599 + 1);
    const CreatureDraw& last = creatures.back();
    EXPECT_LT(last.y, -20);  // gone off the top
    EXPECT_FLOAT_EQ(last.angle, (float)M_PI);
    EXPECT_EQ(last.eye_distance, 10);
}

// While rising, every creature blows one exhaust particle a frame from
// under itself (the scene works in pixels, the particles in arena units),
// downwards, away from its upward heading.
TEST_F(Sequence, EndingExhaustBlowsDownFromEveryCreature)
{
    world.player_count = 2;
    script = {{-300, 13, 1}, {-299, 13, 0}};  // ends after frame -299
    ending_sequence();
    ASSERT_EQ(crawl_frame_number, -299);
    ASSERT_EQ(world.particle_next, 2 * 362);  // frames -660 .. -299
    std::vector<CreatureDraw> last;
    for (const CreatureDraw& c : creatures)
        if (c.f == -299)
            last.push_back(c);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_LT(last[0].x, last[1].x);
    for (int k = 0; k < 2; k++) {
        // Emitted after this frame's drawing: not moved yet.
        const Particle& p = world.particles[world.particle_next - 2 + k];
        EXPECT_EQ(p.life, 30) << k;
        EXPECT_NEAR(p.x, last[k].x * 256, 256) << k;
        EXPECT_NEAR(p.y, last[k].y * 256, 2 * 256) << k;
    }
    int downwards = 0;
    for (int i = 0; i < world.particle_next; i++)
        downwards += world.particles[i].vy > 0;
    EXPECT_GT(downwards, world.particle_next * 9 / 10);
}

// The ending counts buttons only once its second line is up (f = -399).
TEST_F(Sequence, EndingSkipWaitsForTheSecondLine)
{
    world.player_count = 1;
    pad_force(13, 1);
    script = {{-500, 13, 0}, {-450, 13, 1}, {-420, 13, 0}, {-300, 13, 1}, {-290, 13, 0}};
    ending_sequence();
    EXPECT_EQ(crawl_frame_number, -290);
}

}  // namespace
