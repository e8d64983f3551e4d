// test_story.cpp -- the level-start screen (sounds, titles, saves, the
// wait) and the story crawl (length, line placement and colour, late
// frames, the skip rule), run in virtual time.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/story.h"
#include "render/framebuffer.h"
#include "sdl/SFont.h"
#include "platform/pad.h"
#include "platform/tick_clock.h"
#include "sound/sound.h"
#include "support/game_env.h"
#include "support/stroke_recorder.h"
#include "support/temp_dir.h"
#include "text/vector_font.h"
#include "world/world.h"
#include "frontend/input.h"
#include "platform/platform_seams.h"
#include "text/text_seams.h"
#include "frontend/frontend_seams.h"

namespace {

// ---------------------------------------------------------------------------
// What each crawl frame drew: lines by index (recovered from the depth of
// their strokes) and the colour they were drawn in.

struct FrameLines {
    std::map<int, int> colour_of_line;
};

std::map<int, FrameLines> frames;  // by frame number
std::vector<int> polled_frames;    // frame number at every poll
int64_t late_at = 99999;           // frame after which time jumps ahead
int resync_at = 99999;             // ...and resync_timer is set with it
int late_from = 99999, late_to = -99999;  // every frame between runs late
std::vector<int> state_during_crawl;

// Strokes of two chosen frames, kept when a test asks for them.
int keep_strokes = 0;
int keep_frame[2] = {99999, 99999};
std::map<int, std::vector<Stroke>> per_frame_strokes;

void note_stroke(int kind, int x1, int y1, int x2, int y2)
{
    int f = crawl_frame_number;
    frames[f].colour_of_line[(y1 + f) / 200] = vector_text_colour;
    if (keep_strokes && (f == keep_frame[0] || f == keep_frame[1]))
        per_frame_strokes[f].push_back(Stroke{kind, x1, y1, x2, y2});
}

// A script of button changes, by frame number.
struct PadEvent {
    int f, button, down;
};
std::vector<PadEvent> script;

void on_poll()
{
    int f = crawl_frame_number;
    polled_frames.push_back(f);
    state_during_crawl.push_back(world.game_state);
    for (const PadEvent& e : script)
        if (e.f == f)
            pad_force(e.button, e.down);
    if (f == late_at || (f >= late_from && f <= late_to))
        clock_fake_advance(20000);
    if (f == resync_at) {
        clock_fake_advance(20000);
        resync_timer = 1;
    }
}

class CrawlTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        frames.clear();
        polled_frames.clear();
        script.clear();
        state_during_crawl.clear();
        late_at = resync_at = 99999;
        late_from = 99999;
        late_to = -99999;
        crawl_frames_run = crawl_frames_drawn = 0;
        resync_timer = 0;
        vector_stroke_hook = note_stroke;
        pad_set_update_hook(on_poll);
    }
    void TearDown() override
    {
        vector_stroke_hook = nullptr;
        pad_set_update_hook(nullptr);
        GameTest::TearDown();
    }
};

const char* const eight[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};

TEST_F(CrawlTest, RunsItsFullLengthAndPlacesTheLines)
{
    story_message(8, eight);
    EXPECT_EQ(crawl_frames_run, 200 * 8 + 1460);
    EXPECT_EQ(crawl_frames_drawn, crawl_frames_run);
    EXPECT_EQ(polled_frames.front(), -660);
    EXPECT_EQ(polled_frames.back(), 200 * 8 + 800 - 1);

    // The first line enters at the near edge 61 frames in, in colour 23.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.begin()->first, -599);
    EXPECT_EQ(frames[-599].colour_of_line, (std::map<int, int>{{0, 23}}));
    EXPECT_EQ(frames.count(-600), 0u);
    // The next one follows 200 frames behind.
    EXPECT_EQ(frames[-400].colour_of_line.count(1), 0u);
    EXPECT_EQ(frames[-399].colour_of_line.count(1), 1u);
    // The colour falls with depth; line 0 goes out of sight beyond -1121.
    EXPECT_EQ(frames[0].colour_of_line[0], 38400 / 2500);
    EXPECT_EQ(frames[1121].colour_of_line[0], 1);
    EXPECT_EQ(frames[1122].colour_of_line.count(0), 0u);
    // The crawl ends while the last line is still receding.
    EXPECT_EQ(frames.rbegin()->first, 200 * 8 + 800 - 1);
    EXPECT_EQ(frames.rbegin()->second.colour_of_line.count(7), 1u);
}

TEST_F(CrawlTest, EmptyMessageStillTakesItsFrames)
{
    story_message(0, nullptr);
    EXPECT_EQ(crawl_frames_run, 1460);
    EXPECT_TRUE(frames.empty());
}

TEST_F(CrawlTest, LateFrameIsNotDrawnButTextMovesOn)
{
    late_at = -100;  // the frame after it starts 20 ms late
    story_message(1, eight);
    EXPECT_EQ(crawl_frames_run, 200 + 1460);
    EXPECT_EQ(crawl_frames_drawn, crawl_frames_run - 1);
    EXPECT_EQ(frames.count(-99), 0u);
    // The following frame is back on schedule and shows line 0 where its
    // frame number puts it.
    ASSERT_EQ(frames.count(-98), 1u);
    EXPECT_EQ(frames[-98].colour_of_line[0], (38400 + 32 * 98) / 2500);
}

// What the crawl does next must not hang on what was drawn: on a slow
// machine of a network game the same press ends it at the same frame.
TEST_F(CrawlTest, ASkipCountsTheSameWhenTheFramesAroundItWentUndrawn)
{
    late_from = -640;
    late_to = -470;
    script = {{-500, 13, 1}, {-490, 13, 0}};
    story_message(1, eight);
    EXPECT_LT(crawl_frames_drawn, crawl_frames_run - 100);
    EXPECT_EQ(polled_frames.back(), -490);
}

TEST_F(CrawlTest, ResyncDrawsALateFrameAndRestartsTheSchedule)
{
    resync_at = -100;
    story_message(1, eight);
    EXPECT_EQ(crawl_frames_drawn, crawl_frames_run);
    EXPECT_EQ(resync_timer, 0);
}

TEST_F(CrawlTest, KeepsFramePaceInVirtualTime)
{
    int64_t start = clock_fake_now();
    story_message(1, eight);
    // 1660 frames of 15 384 us, plus the fades before and after.
    int64_t spent = clock_fake_now() - start;
    EXPECT_GE(spent, 1660LL * 15384);
    EXPECT_LE(spent, 1660LL * 15384 + 2 * 1100000);
}

// Skip scripts: when the crawl ends, by frame number.
struct SkipCase {
    const char* name;
    int held_before;  // button down when the message starts
    std::vector<PadEvent> events;
    int last_frame;   // RUNS_OUT: not skipped
};
constexpr int RUNS_OUT = 99999;

class CrawlSkip : public CrawlTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CrawlSkip, EndsOnReleaseAfterArming)
{
    const SkipCase& c = GetParam();
    script = c.events;
    if (c.held_before >= 0)
        pad_force(c.held_before, 1);
    story_message(1, eight);
    int want = c.last_frame != RUNS_OUT ? c.last_frame : 200 + 800 - 1;
    EXPECT_EQ(polled_frames.back(), want);
    EXPECT_EQ(crawl_frames_run, want + 661);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CrawlSkip,
    ::testing::Values(
        SkipCase{"press_and_release", -1, {{-500, 13, 1}, {-490, 13, 0}}, -490},
        // Presses before any text is shown do not count.
        SkipCase{"early_press_ignored", -1, {{-620, 13, 1}, {-610, 13, 0}}, RUNS_OUT},
        SkipCase{"early_press_then_press", -1,
                 {{-620, 13, 1}, {-610, 13, 0}, {-500, 9, 1}, {-490, 9, 0}}, -490},
        // A button held from before has to be let go and pressed again.
        SkipCase{"held_before_released", 18, {{-500, 18, 0}}, RUNS_OUT},
        SkipCase{"held_before_pressed_again", 8,
                 {{-500, 8, 0}, {-480, 8, 1}, {-470, 8, 0}}, -470},
        // Held down, the crawl goes on.
        SkipCase{"held_down", -1, {{-500, 15, 1}}, RUNS_OUT},
        // Directions and volume keys do not skip.
        SkipCase{"direction", -1, {{-500, 4, 1}, {-490, 4, 0}}, RUNS_OUT},
        SkipCase{"volume", -1, {{-500, 16, 1}, {-490, 16, 0}, {-480, 17, 1}, {-470, 17, 0}}, RUNS_OUT},
        SkipCase{"button_12", -1, {{-500, 12, 1}, {-490, 12, 0}}, -490},
        SkipCase{"button_10", -1, {{-500, 10, 1}, {-490, 10, 0}}, -490}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The level-start screen

// Renders what the screen should show into a spare surface.
SDL_Surface* expected_screen(const char* title, int saved)
{
    SDL_Surface* s = SDL_CreateRGBSurface(0, 320, 240, 16, screen->format->Rmask,
                                          screen->format->Gmask, screen->format->Bmask, 0);
    SDL_FillRect(s, nullptr, pixel_palette[0]);
    put_string(s, font_white_on_black, 160 - 4 * (int)strlen(title), 106, title);
    if (saved)
        put_string(s, font_white_on_black, 120, 116, "GAME SAVED");
    return s;
}

int differing_pixels(SDL_Surface* a, SDL_Surface* b)
{
    int n = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            n += read_pixel(a, x, y) != read_pixel(b, x, y);
    return n;
}

struct StartCase {
    const char* name;
    int mode, players, lvl, restarted, state;
    int sound;   // effect requested, -1 none
    int story;   // a crawl ran
    const char* title;
    int saved;
};

// Saving writes into the working directory: each test gets its own, once
// start-up has read the data files from the real one.
class InTempDir : public CrawlTest {
protected:
    std::optional<TempDir> dir;
    void SetUp() override
    {
        CrawlTest::SetUp();
        dir.emplace();
        ASSERT_TRUE(dir->entered());
        // Any story is skipped as soon as it shows its first line.
        script = {{-598, 13, 1}, {-597, 13, 0}};
    }
    void TearDown() override
    {
        dir.reset();
        CrawlTest::TearDown();
    }
};

class LevelStart : public InTempDir, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelStart, SoundTitleStoryAndSave)
{
    const StartCase& c = GetParam();
    world.game_mode = c.mode;
    world.player_count = c.players;
    world.level = c.lvl;
    world.game_state = c.state;
    sound_on = 1;
    memset(sound_play_requests, 0, sizeof sound_play_requests);
    int64_t start = clock_fake_now();

    level_start_screen(c.restarted);

    EXPECT_EQ(world.game_state, STATE_PLAYING);
    EXPECT_EQ(resync_timer, 1);
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_EQ(sound_play_requests[id], id == c.sound ? 1 : 0) << "sound " << id;
    EXPECT_EQ(crawl_frames_run > 0, c.story != 0);
    if (c.story) {
        // The world behind the story is kept in the menu state.
        EXPECT_EQ(state_during_crawl.front(), STATE_MENU);
    } else {
        EXPECT_EQ(clock_fake_now() - start, 1000000);  // just the one-second wait
    }
    EXPECT_EQ(access(".tumbix-levels", F_OK) == 0, c.saved != 0);

    SDL_Surface* want = expected_screen(c.title, c.saved);
    EXPECT_EQ(differing_pixels(screen, want), 0);
    SDL_FreeSurface(want);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelStart,
    ::testing::Values(
        StartCase{"first_level", 1, 1, 0, 0, 3, SOUND_START, 1, "SECTOR 1", 0},
        StartCase{"restart_no_story", 1, 1, 0, 1, 3, SOUND_END, 0, "SECTOR 1", 0},
        StartCase{"from_the_menu_no_sound", 1, 1, 0, 0, 1, -1, 1, "SECTOR 1", 0},
        StartCase{"plain_level", 1, 1, 1, 0, 3, SOUND_START, 0, "SECTOR 2", 0},
        StartCase{"save_with_story", 1, 1, 6, 0, 3, SOUND_START, 1, "SECTOR 7", 1},
        StartCase{"save_on_restart", 1, 1, 6, 1, 3, SOUND_END, 0, "SECTOR 7", 1},
        StartCase{"one_player_applepolisher", 1, 1, 13, 0, 3, SOUND_START, 1, "SECTOR 14", 1},
        StartCase{"one_player_level_11", 1, 1, 11, 0, 3, SOUND_START, 0, "SECTOR 12", 0},
        StartCase{"two_players_applepolisher", 1, 2, 11, 0, 3, SOUND_START, 1, "SECTOR 12", 1},
        StartCase{"two_players_level_13", 1, 2, 13, 0, 3, SOUND_START, 0, "SECTOR 14", 0},
        StartCase{"last_level_not_saved_here", 1, 1, 99, 0, 3, SOUND_START, 1, "SECTOR 100", 0},
        StartCase{"level_90", 1, 3, 90, 0, 3, SOUND_START, 1, "SECTOR 91", 1},
        StartCase{"level_55", 1, 1, 55, 0, 3, SOUND_START, 0, "SECTOR 56", 0},
        StartCase{"death_match", 0, 2, 0, 0, 3, SOUND_START, 0, "GET READY", 0},
        StartCase{"death_match_save", 0, 2, 20, 0, 3, SOUND_START, 0, "GET READY", 1},
        StartCase{"death_match_restart_save", 0, 3, 11, 1, 3, SOUND_END, 0, "GET READY", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every one of the twelve messages runs at its level and only there.
TEST_F(InTempDir, StoriesAtTheirLevelsOnly)
{
    world.game_mode = MODE_COOPERATIVE;
    std::set<int> with_story;
    auto try_level = [&](int players, int lvl) {
        world.player_count = players;
        world.level = lvl;
        crawl_frames_run = 0;
        level_start_screen(0);
        if (crawl_frames_run > 0)
            with_story.insert(players * 1000 + lvl);
    };
    for (int lvl = 0; lvl < 100; lvl++)
        try_level(1, lvl);
    for (int players : {2, 5})
        for (int lvl : {11, 13})
            try_level(players, lvl);
    std::set<int> want;
    for (int lvl : {0, 6, 13, 20, 31, 40, 50, 60, 70, 80, 90, 99})
        want.insert(1000 + lvl);
    want.insert(2000 + 11);
    want.insert(5000 + 11);
    EXPECT_EQ(with_story, want);
}

// Each message in full: its length in lines, and its first and last lines
// as the font draws them.
struct MessageCase {
    int lvl, players, lines;
    const char* first;
    const char* last;
};

class Message : public InTempDir, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Message, RunsAllItsLines)
{
    const MessageCase& c = GetParam();
    script.clear();
    per_frame_strokes.clear();
    keep_strokes = 1;
    keep_frame[0] = -599;
    keep_frame[1] = 200 * (c.lines - 1) - 599;
    world.game_mode = MODE_COOPERATIVE;
    world.player_count = c.players;
    world.level = c.lvl;
    level_start_screen(0);
    keep_strokes = 0;
    EXPECT_EQ(crawl_frames_run, 200 * c.lines + 1460);
    EXPECT_EQ(frames.rbegin()->second.colour_of_line.rbegin()->first, c.lines - 1);

    // Line i enters at f = 200 i - 599; its strokes are those of its text
    // centred on the near edge.
    auto drawn = [](int f, int i) {
        std::vector<Stroke> out;
        for (const Stroke& k : per_frame_strokes[f])
            if ((k.y1 + f) / 200 == i)
                out.push_back(k);
        return out;
    };
    auto expected = [](const char* text) {
        StrokeRecorder rec;
        draw_vector_text(-measure_vector_text(25, text) / 2, 599, 25, text);
        return rec.take();
    };
    EXPECT_EQ(drawn(-599, 0), expected(c.first));
    int f_last = 200 * (c.lines - 1) - 599;
    EXPECT_EQ(drawn(f_last, c.lines - 1), expected(c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Stories, Message,
    ::testing::Values(MessageCase{0, 1, 8, "The best way", "(connection failed)"},
                      MessageCase{6, 1, 14, "Our scientists have", "be seen by TUMBIX"},
                      MessageCase{13, 1, 12, "The DARK APPLEPOLISHER", "before"},
                      MessageCase{11, 4, 12, "The DARK APPLEPOLISHER", "before"},
                      MessageCase{20, 1, 6, "TUMBIX are not stupid", "..."},
                      MessageCase{31, 1, 10, "Tumbix have", "..."},
                      MessageCase{40, 1, 16, "During the war", "..."},
                      MessageCase{50, 1, 15, "Their competitors,", "lost+found directory"},
                      MessageCase{60, 1, 9, "After intensive", "from other ships or B_BALLS"},
                      MessageCase{70, 1, 8, "Standard TUMBIX", "..."},
                      MessageCase{80, 1, 16, " DANGER ", "dangerous."},
                      MessageCase{90, 1, 10, "You entered the", "NOW you can finish the game"},
                      MessageCase{99, 1, 15, "Very well", "DARK APPLEPOLISHER"}),
    [](const auto& info) { return "level_" + std::to_string(info.param.lvl); });

// Without a screen (world tests, the simulator) only the side effects stay.
class HeadlessStart : public WorldTest {
protected:
    std::optional<TempDir> dir;
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_EQ(screen, nullptr);
        dir.emplace();
        ASSERT_TRUE(dir->entered());
    }
    void TearDown() override { dir.reset(); }
};

TEST_F(HeadlessStart, KeepsSideEffectsAndDoesNotWait)
{
    world.game_mode = MODE_COOPERATIVE;
    world.game_state = STATE_PLAYING;
    sound_on = 1;
    world.level = 6;
    resync_timer = 0;
    crawl_frames_run = 0;
    memset(sound_play_requests, 0, sizeof sound_play_requests);
    add_particle(100, 100, 0, 0, 5, 10);

    level_start_screen(0);

    EXPECT_EQ(world.game_state, STATE_PLAYING);
    EXPECT_EQ(resync_timer, 1);
    EXPECT_EQ(sound_play_requests[SOUND_START], 1);
    EXPECT_EQ(access(".tumbix-levels", F_OK), 0);
    EXPECT_EQ(clock_fake_slept(), 0);
    EXPECT_EQ(crawl_frames_run, 0);
    // The story would have cleared the particles; so does its stand-in.
    for (const Particle& p : world.particles)
        EXPECT_EQ(p.life, 0);
}

}  // namespace
