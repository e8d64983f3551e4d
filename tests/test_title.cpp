// test_title.cpp -- the menu's buttons (navigation, slider auto-repeat and
// clamps, activation on release, back and quit, volume) and the title
// screen as drawn on the screen surface.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frontend/menu.h"
#include "shell/compose.h"
#include "frontend/title.h"
#include "render/framebuffer.h"
#include "platform/pad.h"
#include "sound/sound.h"
#include "support/game_env.h"
#include "world/world.h"
#include "frontend/settings.h"
#include "platform/platform_seams.h"

namespace {

void hold(std::initializer_list<int> buttons)
{
    pad_release_all();
    for (int b : buttons)
        pad_force(b, 1);
}

// One pass of the menu as the main loop runs it: buttons, then the frame.
void pass(std::initializer_list<int> buttons)
{
    hold(buttons);
    menu_input();
    menu_draw(0);
}

int clicks()
{
    return sound_play_requests[SOUND_CREATOR2];
}

class TitleTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        for (int& n : sound_play_requests)
            n = 0;
        max_level = start_level = 0;
        sound_on = sound_available = 1;
        volume = 1.0f;
        menu_enter();
        sound_wanted = 1;
        settle();
        pass({});  // nothing held: the repeat ramp is at its slow start
    }
    static void settle()
    {
        while (box_steps_left > 0)
            menu_draw(0);
    }
    static void select(int item)
    {
        menu_selected = item;
        aim_selection_box();
        settle();
    }
};

// --- Sliders -------------------------------------------------------------

TEST_F(TitleTest, HeldArrowRampsFromSlowSingleStepsToFastSilentTriples)
{
    max_level = 99;
    pass({});  // picks up the new bound (and returns to "START GAME")
    settle();
    select(2);  // LEVEL
    std::vector<std::pair<int, int>> steps;  // pass number, change
    std::vector<int> sounded;
    for (int p = 1; p <= 40; p++) {
        const int before = start_level, c = clicks();
        pass({6});
        if (start_level != before)
            steps.push_back({p, start_level - before});
        if (clicks() != c)
            sounded.push_back(p);
    }
    // At once, then after 7, 6, 5, 4 and 3 waiting passes; then every
    // second pass by three.
    const std::vector<std::pair<int, int>> expected = {{1, 1},  {9, 1},  {16, 1}, {22, 1}, {27, 1},
                                                       {31, 1}, {34, 3}, {36, 3}, {38, 3}, {40, 3}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(sounded, (std::vector<int>{1, 9, 16, 22, 27}));
    EXPECT_STREQ(level_text, "LEVEL  019 ");

    // Letting go restarts the ramp: the next press steps at once, slowly.
    pass({});
    pass({2});
    EXPECT_EQ(start_level, 17);
    pass({2});
    EXPECT_EQ(start_level, 17);
}

TEST_F(TitleTest, NoClickWhenTheMenuIsSilenced)
{
    select(1);
    sound_wanted = 0;
    pass({6});
    EXPECT_EQ(world.player_count, 2);
    EXPECT_EQ(clicks(), 0);
}

struct ClampCase {
    const char* name;
    int item;
    int max_level_value;
    int start_value;
    int button;
    int passes;
    int expect;
    const char* text;  // the item's text afterwards
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class SliderClamps : public TitleTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SliderClamps, HeldArrowStopsAtTheBound)
{
    const ClampCase& c = GetParam();
    max_level = c.max_level_value;
    pass({});
    settle();
    int32_t* value = c.item == 1 ? &world.player_count : &start_level;
    *value = c.start_value;
    update_players_text();
    select(c.item);
    for (int p = 0; p < c.passes; p++)
        pass({c.button});
    EXPECT_EQ(*value, c.expect);
    menu_draw(1);  // refreshes the level text as a drawn frame does
    EXPECT_STREQ(menu_items[c.item].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SliderClamps,
    ::testing::Values(ClampCase{"five_players", 1, 0, 1, 6, 60, 5, " 5  PLAYER"},
                      ClampCase{"one_player", 1, 0, 4, 2, 60, 1, " 1  PLAYER"},
                      // Fast steps of three would overshoot 40: the value stops at 40.
                      ClampCase{"level_40", 2, 40, 0, 6, 80, 40, "LEVEL  041 "},
                      ClampCase{"level_down_to_1", 2, 40, 40, 2, 80, 0, "LEVEL  001 "},
                      ClampCase{"level_locked_at_1", 2, 0, 0, 6, 30, 0, "LEVEL  001 "},
                      // The left arrow only guards the lower bound.
                      ClampCase{"left_from_above_the_bound", 2, 40, 45, 2, 1, 44, "LEVEL  045 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleTest, ArrowsOnlyMoveTheSelectedItemsSlider)
{
    max_level = 20;
    pass({});
    settle();
    for (int item : {0, 3, 7}) {
        select(item);
        for (int p = 0; p < 10; p++)
            pass({6});
    }
    EXPECT_EQ(world.player_count, 1);
    EXPECT_EQ(start_level, 0);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(TitleTest, HigherMaxLevelRebuildsTheMainMenuWithTheNewBound)
{
    menu_items[5].action();  // into "DIFFICULTY"
    ASSERT_EQ(slider_count, 0);
    max_level = 12;
    pass({});
    EXPECT_EQ(slider_count, 2);
    EXPECT_EQ(menu_selected, 0);
    EXPECT_EQ(slider_inc[1].max, 12);
}

// --- Back and quit -------------------------------------------------------

TEST_F(TitleTest, BackQuitsFromTheMainMenu)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the farewell is written to stdout
            pass({9});
        },
        ::testing::ExitedWithCode(0), "Life support systems disconnected\n\n\nHave a nice LINUX!");
}

TEST_F(TitleTest, BackLeavesASubMenuAndHeldOnDoesNotQuit)
{
    menu_items[4].action();  // "GAME MODE"
    ASSERT_EQ(slider_count, 0);
    pass({9});
    EXPECT_EQ(slider_count, 2);
    EXPECT_EQ(menu_selected, 0);
    for (int p = 0; p < 20; p++)
        pass({9});  // still held: the process lives on
    EXPECT_EQ(back_held, 1);
    pass({});
    EXPECT_EQ(back_held, 0);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            pass({9});
        },
        ::testing::ExitedWithCode(0), "Have a nice LINUX!");
}

// --- Navigation and activation -------------------------------------------

TEST_F(TitleTest, UpAndDownMoveOncePerGlideAndStopAtTheEnds)
{
    pass({0});
    EXPECT_EQ(menu_selected, 0);
    hold({4});
    menu_input();
    menu_input();  // the box is gliding: the second press waits
    EXPECT_EQ(menu_selected, 1);
    // Held down, the selection moves every fifth pass.
    std::vector<int> seen;
    for (int p = 0; p < 40; p++) {
        pass({4});
        seen.push_back(menu_selected);
    }
    EXPECT_EQ(seen[4], 1);
    EXPECT_EQ(seen[5], 2);
    EXPECT_EQ(seen[9], 2);
    EXPECT_EQ(seen[10], 3);
    EXPECT_EQ(seen.back(), 7);  // "QUIT" is the last item
    settle();
    pass({4});
    EXPECT_EQ(menu_selected, 7);
}

TEST_F(TitleTest, ItemActsWhenTheButtonIsReleased)
{
    select(4);  // "GAME MODE"
    pass({13});
    pass({13});
    EXPECT_EQ(menu_item_count, 8);  // held: nothing yet
    EXPECT_EQ(clicks(), 0);
    pass({});
    EXPECT_EQ(menu_item_count, 2);  // the mode menu
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(select_held, 0);
}

TEST_F(TitleTest, PressAndReleaseDuringTheGlideDoesNothing)
{
    select(3);
    menu_selected = 4;  // "GAME MODE", box just aimed
    aim_selection_box();
    pass({13});
    pass({});
    EXPECT_EQ(menu_item_count, 8);
    EXPECT_EQ(select_held, 0);
    // Held until the glide is over, then released: it acts.
    for (int p = 0; p < 5; p++)
        pass({13});
    EXPECT_EQ(box_steps_left, 0);
    pass({});
    EXPECT_EQ(menu_item_count, 2);
}

TEST_F(TitleTest, MovingWhileSelectHeldActsOnTheNewItemAtOnce)
{
    select(3);  // "CONTROL"
    pass({13});
    ASSERT_EQ(select_held, 1);
    hold({13, 4});
    menu_input();  // the new glide counts as a release
    EXPECT_EQ(menu_item_count, 2);  // "GAME MODE" was chosen, not "CONTROL"
    EXPECT_STREQ(menu_items[1].text, "COOPERATIVE");
}

// --- Volume --------------------------------------------------------------

TEST_F(TitleTest, VolumeLineFollowsTheVolumeButtons)
{
    menu_draw(1);
    EXPECT_STREQ(volume_text, "VOLUME: 1");
    for (int p = 0; p < 126; p++)
        pass({16});
    menu_draw(1);
    EXPECT_STREQ(volume_text, "VOLUME: 127");
    pass({16});
    menu_draw(1);
    EXPECT_FLOAT_EQ(volume, 128.0f);
    EXPECT_STREQ(volume_text, "VOLUME: 128 (MAX)");
    pass({16});
    EXPECT_FLOAT_EQ(volume, 128.0f);
}

TEST_F(TitleTest, VolumeFallsByOneAboveTenAndByQuartersBelow)
{
    volume = 12.0f;
    pass({17});
    pass({17});
    EXPECT_FLOAT_EQ(volume, 10.0f);
    for (int p = 0; p < 39; p++)
        pass({17});
    EXPECT_FLOAT_EQ(volume, 0.25f);
    pass({17});
    EXPECT_FLOAT_EQ(volume, 0.0f);
    pass({17});
    EXPECT_FLOAT_EQ(volume, 0.0f);
    menu_draw(1);
    EXPECT_STREQ(volume_text, "VOLUME: 0");
    // Both buttons in one pass: up first, then down by a quarter.
    pass({16, 17});
    EXPECT_FLOAT_EQ(volume, 0.75f);
}

TEST_F(TitleTest, MenuFrameAlwaysTurnsTheSoundOn)
{
    sound_on = 0;
    menu_draw(0);
    EXPECT_EQ(sound_on, 1);
}

// --- Drawn on the screen -------------------------------------------------

class TitleScreenTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        max_level = start_level = 0;
        world.player_count = 1;
        menu_enter();
        while (box_steps_left > 0)
            menu_draw(0);
        SDL_FillRect(screen, nullptr, 0);
    }
    // Pixels in a rectangle that are not the black background.
    static int lit(int x0, int y0, int w, int h)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                n += read_pixel(screen, x, y) != 0;
        return n;
    }
    static unsigned screen_colour(uint32_t rgba)
    {
        return SDL_MapRGB(screen->format, (Uint8)(rgba >> 24), (Uint8)(rgba >> 16), (Uint8)(rgba >> 8));
    }
};

TEST_F(TitleScreenTest, TitleLinesItemsAndVolumeAreDrawn)
{
    menu_draw(1);
    // Title lines (a glyph cell is 8 pixels wide, about 8 tall).
    EXPECT_GT(lit(128, 0, 64, 9), 20) << "THE GAME";
    EXPECT_GT(lit(120, 10, 88, 9), 20) << "T U M B I X";
    EXPECT_GT(lit(116, 20, 88, 9), 20) << "BY ORMASOFT";
    EXPECT_GT(lit(52, 30, 216, 9), 40) << "credit line";
    EXPECT_GT(lit(40, 45, 240, 9), 40) << "pause and help hint";
    // Every item of the eight-item menu, in its row (y = 90 + 10 i).
    for (int i = 0; i < menu_item_count; i++) {
        const int len = (int)strlen(menu_items[i].text);
        EXPECT_GT(lit(160 - 4 * len, 90 + 10 * i + 1, 8 * len + 1, 8), 10) << menu_items[i].text;
    }
    EXPECT_GT(lit(1, 210, 80, 9), 10) << volume_text;
    // Between the hint and the first item the screen stays black, apart
    // from the selection box.
    EXPECT_EQ(lit(0, 56, 320, 32), 0);
}

TEST_F(TitleScreenTest, SelectionBoxIsTwoRedOutlines)
{
    menu_draw(1);
    // "START GAME": outline (118, 88) - (201, 98), then one pixel lower right.
    const unsigned bright = screen_colour(gfx_palette[RAMP_RED + 2]);
    const unsigned dark = screen_colour(gfx_palette[RAMP_RED + 20]);
    ASSERT_NE(bright, 0u);
    EXPECT_EQ(read_pixel(screen, 118, 88), bright);
    EXPECT_EQ(read_pixel(screen, 150, 88), bright);
    EXPECT_EQ(read_pixel(screen, 118, 93), bright);
    EXPECT_EQ(read_pixel(screen, 201, 98), bright);
    EXPECT_EQ(read_pixel(screen, 202, 99), dark);
    EXPECT_EQ(read_pixel(screen, 150, 99), dark);
    EXPECT_EQ(read_pixel(screen, 202, 93), dark);
    EXPECT_EQ(read_pixel(screen, 117, 93), 0u);
}

TEST_F(TitleScreenTest, SliderArrowsSitBesideTheirDigits)
{
    menu_draw(1);
    const unsigned bright = screen_colour(gfx_palette[RAMP_RED + 2]);
    // Left arrow at (120, 100): shaft on row 103, tip at its left end.
    EXPECT_EQ(read_pixel(screen, 120, 103), bright);
    EXPECT_EQ(read_pixel(screen, 126, 103), bright);
    EXPECT_EQ(read_pixel(screen, 123, 100), bright);
    // Right arrow at (136, 100): shaft from 138 to the tip at 144.
    EXPECT_EQ(read_pixel(screen, 144, 103), bright);
    EXPECT_EQ(read_pixel(screen, 138, 103), bright);
    EXPECT_EQ(read_pixel(screen, 141, 100), bright);
    // Level arrows at (165, 110) and (193, 110).
    EXPECT_EQ(read_pixel(screen, 165, 113), bright);
    EXPECT_EQ(read_pixel(screen, 201, 113), bright);
}

TEST_F(TitleScreenTest, SubMenuHasNoArrowsAndUndrawnPassesDrawNothing)
{
    menu_draw(0);
    EXPECT_EQ(lit(0, 0, 320, 240), 0);
    build_difficulty_menu();
    while (box_steps_left > 0)
        menu_draw(0);
    menu_draw(1);
    const unsigned bright = screen_colour(gfx_palette[RAMP_RED + 2]);
    EXPECT_NE(read_pixel(screen, 120, 103), bright);
    // Five items from y = 105: "MEDIUM" (item 2) at y = 125, boxed.
    EXPECT_GT(lit(136, 126, 48, 8), 10);
    EXPECT_EQ(read_pixel(screen, 134, 123), bright);
    EXPECT_EQ(lit(0, 56, 320, 49), 0);  // nothing where the main menu began
}

// A file that could not be written during play (the fullscreen's
// preferences, a demo at its size limit) is told over the game, not only
// in the next menu: the notice's rows change, for the notice's time.
TEST_F(TitleScreenTest, ANoticeShowsOverTheGameInPlayForItsTime)
{
    world.game_state = STATE_PLAYING;
    auto rows = [] {
        std::vector<unsigned> v;
        for (int y = screen_height - 32; y < screen_height - 13; y++)
            for (int x = 0; x < screen_width; x++)
                v.push_back(read_pixel(screen, x, y));
        return v;
    };
    draw_frame(1);
    const std::vector<unsigned> plain = rows();
    title_notice("TUMBIX.PREFS NOT SAVED:");
    title_notice("IS A DIRECTORY");
    draw_frame(1);
    const std::vector<unsigned> told = rows();
    int changed = 0;
    for (size_t k = 0; k < plain.size(); k++)
        changed += plain[k] != told[k];
    EXPECT_GT(changed, 200) << "the notice is not drawn in play";
    for (int t = 1; t < TITLE_NOTICE_TICKS; t++)
        draw_frame(0);
    EXPECT_EQ(title_notice_count, 0) << "the notice outlasted its time in play";
    draw_frame(1);
    EXPECT_EQ(rows(), plain);
    world.game_state = STATE_MENU;
}

// A message longer than a notice line is broken at spaces, never cut
// ("CANNOT LISTEN ON UDP PORT 25725 (IN USE" lost its last word).
TEST(TitleNotice, ALongMessageIsBrokenAtSpacesNotCut)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no answer", {"NO ANSWER"}},
        {"cannot listen on UDP port 25725 (in use?)", {"CANNOT LISTEN ON UDP PORT 25725 (IN", "USE?)"}},
        {"a-word-of-forty-four-letters-without-a-space", {"A-WORD-OF-FORTY-FOUR-LETTERS-WITHOUT-A-S", "PACE"}},
        {"exactly forty characters in this line...", {"EXACTLY FORTY CHARACTERS IN THIS LINE..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        title_notice_count = 0;
        title_notice_wrapped(c.text);
        std::vector<std::string> got;
        for (int k = 0; k < title_notice_count; k++)
            got.push_back(title_notice_lines[k]);
        EXPECT_EQ(got, c.lines);
    }
    title_notice_count = 0;
    title_notice_ticks_left = 0;
}

}  // namespace
