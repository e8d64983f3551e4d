// test_menu.cpp -- the four menus as their builders leave them, the item
// actions, and the glide of the selection box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "frontend/input.h"
#include "frontend/menu.h"
#include "frontend/title.h"
#include "support/game_env.h"
#include "world/world.h"
#include "frontend/settings.h"
#include "sound/sound.h"

namespace {

// Checks the front-end menus through the globals they share: the item and slider tables, the
// selected index and the selection box. menu_enter() opens the main menu; an item's action then
// either opens a submenu or stores a choice and rebuilds the main menu. The tests call builders
// and actions directly, by item index, with no key input. A slider count of 2 marks the main menu
// and 0 a submenu. Box movement is advanced by calling menu_draw(0).
std::vector<std::string> item_texts()
{
    std::vector<std::string> t;
    for (int i = 0; i < menu_item_count; i++)
        t.push_back(menu_items[i].text);
    return t;
}

class MenuTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // These globals live outside `world`, so a value left by one test would otherwise show up
        // in the item texts or slider limits of the next.
        for (int i = 0; i < 5; i++)
            control_scheme[i] = 0;
        max_level = start_level = 0;
        // menu_enter() copies sound_on into the sound wish, so both must be 1 for the main menu to
        // read "SOUND AVAILABLE".
        sound_on = sound_available = 1;
        box_x1 = box_y1 = box_x2 = box_y2 = 0.0f;
    }
    // Five undrawn passes bring the box to rest.
    static void settle_box()
    {
        for (int k = 0; k < 5; k++)
            menu_draw(0);
    }
};

TEST_F(MenuTest, MainMenuItemsAndSliders)
{
    world.player_count = 3;
    max_level = 40;
    // The level is stored from zero and shown from one: 11 reads "012". max_level becomes the
    // upper bound of the level sliders.
    start_level = 11;
    menu_enter();
    EXPECT_EQ(item_texts(), (std::vector<std::string>{"START GAME", " 3  PLAYER", "LEVEL  012 ", "CONTROL",
                                                      "GAME MODE", "DIFFICULTY", "SOUND AVAILABLE", "QUIT"}));
    EXPECT_EQ(menu_selected, 0);
    EXPECT_EQ(slider_count, 2);

    struct Expect {
        const MenuSlider& s;
        int x, y, min, max, item;
        // Compared as an address: the slider must point at the live setting itself, not at a
        // variable that happens to hold the same number.
        int32_t* value;
    };
    const Expect sliders[] = {
        {slider_dec[0], 120, 100, 1, 5, 1, &world.player_count},
        {slider_inc[0], 136, 100, 1, 5, 1, &world.player_count},
        {slider_dec[1], 165, 110, 0, 40, 2, &start_level},
        {slider_inc[1], 193, 110, 0, 40, 2, &start_level},
    };
    for (const Expect& e : sliders) {
        EXPECT_EQ(e.s.x, e.x);
        EXPECT_EQ(e.s.y, e.y);
        EXPECT_EQ(e.s.min, e.min);
        EXPECT_EQ(e.s.max, e.max);
        EXPECT_EQ(e.s.item, e.item);
        EXPECT_EQ(e.s.value, e.value);
    }
    EXPECT_EQ(slider_inc[0].on_change, update_players_text);
    EXPECT_EQ(slider_inc[1].on_change, update_level_text);
}

TEST_F(MenuTest, SoundItemNamesTheSoundState)
{
    struct Case {
        int wanted, available;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, "SOUND AVAILABLE"}, Case{0, 1, "SOUND OFF"},
                          Case{0, 0, "SOUND OFF-NOT INITIALIZED"}}) {
        sound_wanted = c.wanted;
        sound_available = c.available;
        // Built directly, because menu_enter() would overwrite sound_wanted with sound_on and undo
        // the case.
        build_main_menu();
        EXPECT_STREQ(menu_items[6].text, c.text);
        // Choosing it changes no setting and goes back to "START GAME".
        menu_selected = 6;
        menu_items[6].action();
        EXPECT_EQ(sound_wanted, c.wanted);
        EXPECT_EQ(sound_available, c.available);
        EXPECT_EQ(menu_selected, 0);
    }
}

TEST_F(MenuTest, EnteringTheMenuTakesTheSoundWishFromTheGame)
{
    // The two start out opposed, so the wish can only end at 0 by being taken from sound_on.
    sound_on = 0;
    sound_wanted = 1;
    menu_enter();
    EXPECT_EQ(sound_wanted, 0);
    EXPECT_STREQ(menu_items[6].text, "SOUND OFF");
}

TEST_F(MenuTest, ControlMenuWithFivePlayers)
{
    world.player_count = 5;
    // Index 2 is player 3, whose scheme line is item 1 + 2 * 2 = 5; the other players keep scheme
    // 0, plain "KEYBOARD".
    control_scheme[2] = 1;
    menu_enter();
    build_control_menu();
    EXPECT_EQ(slider_count, 0);
    EXPECT_EQ(item_texts(),
              (std::vector<std::string>{"BACK TO MAIN MENU", "PLAYER 1:KEYBOARD", "CHANGE KEYS", "PLAYER 2:KEYBOARD",
                                        "CHANGE KEYS", "PLAYER 3:ROTATION KEYBOARD", "CHANGE KEYS",
                                        "PLAYER 4:KEYBOARD", "CHANGE KEYS", "PLAYER 5:KEYBOARD", "CHANGE KEYS"}));
    EXPECT_EQ(menu_items[0].action, build_main_menu);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(menu_items[1 + 2 * i].action, toggle_control_scheme);
        EXPECT_EQ(menu_items[2 + 2 * i].action, start_key_redefinition);
    }
}

TEST_F(MenuTest, OpeningControlKeepsTheSelectionIfItFits)
{
    struct Case {
        int players;
        int selected;
        const char* text;
    };
    // One player gives 3 items, so index 3 is past the end and falls back to 0. Two players give
    // 5, so index 3 stays and lands on player 2's scheme line (1 + 2 * 1).
    for (const Case& c : {Case{1, 0, "BACK TO MAIN MENU"}, Case{2, 3, "PLAYER 2:KEYBOARD"},
                          Case{4, 3, "PLAYER 2:KEYBOARD"}}) {
        world.player_count = c.players;
        // The previous round left the control menu open; item 3 is "CONTROL" only in the main
        // menu.
        menu_enter();
        menu_selected = 3;
        menu_items[3].action();  // "CONTROL"
        EXPECT_EQ(menu_item_count, 2 * c.players + 1);
        EXPECT_EQ(menu_selected, c.selected) << c.players << " players";
        EXPECT_STREQ(menu_items[menu_selected].text, c.text);
    }
}

TEST_F(MenuTest, ModeMenuAlwaysStartsOnCooperative)
{
    for (int mode : {0, 1}) {
        world.game_mode = mode;
        menu_enter();
        menu_items[4].action();  // "GAME MODE"
        EXPECT_EQ(item_texts(), (std::vector<std::string>{"DEATH MATCH(DOOM)", "COOPERATIVE"}));
        EXPECT_EQ(menu_selected, 1);
        EXPECT_EQ(slider_count, 0);
    }
    // The mode menu is still open from the last round, so item 0 is "DEATH MATCH(DOOM)".
    menu_items[0].action();
    EXPECT_EQ(world.game_mode, MODE_DEATH_MATCH);
    EXPECT_EQ(slider_count, 2);
    EXPECT_EQ(menu_selected, 0);
    // Choosing a mode went back to the main menu, so the mode menu must be rebuilt before its
    // items can be used again.
    build_mode_menu();
    menu_items[1].action();
    EXPECT_EQ(world.game_mode, MODE_COOPERATIVE);
}

TEST_F(MenuTest, DifficultyMenuStartsOnMediumAndStoresTheChoice)
{
    // Hard is item 1, so a selection of 2 below shows that the cursor does not follow the stored
    // difficulty.
    world.difficulty = DIFFICULTY_HARD;
    menu_enter();
    menu_items[5].action();  // "DIFFICULTY"
    EXPECT_EQ(item_texts(), (std::vector<std::string>{"NIGHTMARE", "HARD", "MEDIUM", "EASY", "VERY EASY"}));
    EXPECT_EQ(menu_selected, 2);
    for (int d = 0; d < 5; d++) {
        build_difficulty_menu();
        menu_items[d].action();
        // The item's position is itself the stored value, so reordering the texts would change
        // what each one sets.
        EXPECT_EQ(world.difficulty, d);
        EXPECT_EQ(slider_count, 2);  // back in the main menu
        EXPECT_EQ(menu_selected, 0);
    }
}

TEST_F(MenuTest, LevelTextShowsTheStartLevelPlusOne)
{
    for (auto [level_value, text] : {std::pair<int, const char*>{0, "LEVEL  001 "}, {8, "LEVEL  009 "},
                                     {99, "LEVEL  100 "}}) {
        start_level = level_value;
        // Assigning start_level leaves the text alone; in the menu the slider's on_change callback
        // does this refresh.
        update_level_text();
        EXPECT_STREQ(level_text, text);
    }
}

TEST_F(MenuTest, BoxGlidesInFiveStepsOntoTheSelectedText)
{
    menu_enter();  // box starts at (10, 0) - (310, 210)
    EXPECT_EQ(box_steps_left, 5);
    menu_draw(0);
    menu_draw(0);
    EXPECT_EQ(box_steps_left, 3);
    // "START GAME": ten cells centred on 160, first of eight items.
    EXPECT_FLOAT_EQ(box_x1, 10.0f + 2 * (118.0f - 10.0f) / 5);
    // Only three steps are left but five passes run, so the two extra ones must leave the resting
    // box where it is.
    settle_box();
    EXPECT_EQ(box_steps_left, 0);
    // Ten 8-pixel cells centred on 160 span 120 to 200; the box reaches 2 further left and 1
    // further right. The tolerance absorbs rounding from adding up fifths.
    EXPECT_NEAR(box_x1, 118.0f, 1e-3);
    EXPECT_NEAR(box_y1, 88.0f, 1e-3);
    EXPECT_NEAR(box_x2, 201.0f, 1e-3);
    EXPECT_NEAR(box_y2, 98.0f, 1e-3);

    // A new aim in mid-glide starts five fresh steps from where the box is.
    menu_selected = 7;  // "QUIT"
    // Changing menu_selected alone does not redirect the box; this call computes the new step
    // sizes.
    aim_selection_box();
    menu_draw(0);
    menu_draw(0);
    // Saved before the second aim, since the new steps are a fifth of the distance from this
    // point, not from the old resting place.
    const float x1_mid = box_x1, y1_mid = box_y1;
    menu_selected = 1;
    aim_selection_box();
    EXPECT_EQ(box_steps_left, 5);
    EXPECT_FLOAT_EQ(box_dx1, (118.0f - x1_mid) / 5.0f);  // " 1  PLAYER" is ten cells too
    EXPECT_FLOAT_EQ(box_dy1, (98.0f - y1_mid) / 5.0f);
    settle_box();
    EXPECT_NEAR(box_y1, 98.0f, 1e-3);
    EXPECT_NEAR(box_y2, 108.0f, 1e-3);
}

TEST_F(MenuTest, QuitShutsDownAndExitsWithStatusZero)
{
    // EXPECT_EXIT runs its statement in a child process, so neither the exit nor the redirected
    // stdout reaches the test runner.
    menu_enter();
    // The farewell goes to stdout; send it where the death test looks.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            quit_game();
        },
        ::testing::ExitedWithCode(0), "Have a nice LINUX!");
}

}  // namespace
