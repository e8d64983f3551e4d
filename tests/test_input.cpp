// test_input.cpp -- polling the pad: control records of both schemes, the
// help toggle, the pause, the return to the menu and the capture of keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "frontend/input.h"
#include "frontend/keys_file.h"
#include "render/frame.h"
#include "frontend/menu.h"
#include "frontend/title.h"
#include "render/framebuffer.h"
#include "platform/pad.h"
#include "platform/tick_clock.h"
#include "support/game_env.h"
#include "support/scripted_pad.h"
#include "support/temp_dir.h"
#include "world/world.h"
#include "platform/platform_seams.h"

namespace {

void hold(std::initializer_list<int> buttons)
{
    pad_release_all();
    for (int b : buttons)
        pad_force(b, 1);
}


class InputTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        set_default_keys();
        for (int i = 0; i < MAX_PLAYERS; i++) {
            control_scheme[i] = 0;
            world.controls[i] = Control{0, -1};
        }
        help_overlay = help_button_was_down = 0;
        resync_timer = 0;
        pad_set_update_hook(nullptr);
    }
    void TearDown() override { pad_set_update_hook(nullptr); }

    void start_play(int players)
    {
        world.player_count = players;
        for (int i = 0; i < players; i++) {
            world.objects[i].type = TYPE_PLAYER;
            world.objects[i].live = 3;
        }
        world.object_count = players;
        world.game_state = STATE_PLAYING;
    }
};

TEST_F(InputTest, DefaultKeysGiveTwoPlayersTheStickAndLeaveTheRestOnButtonZero)
{
    const int32_t expected[MAX_PLAYERS][4] = {{0, 4, 2, 6}, {0, 4, 2, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(player_keys[p][k], expected[p][k]) << "player " << p + 1 << " slot " << k;
}

// --- Control records -----------------------------------------------------

struct CodeCase {
    const char* name;
    std::vector<int> held;
    int eight_way;  // direction code
    int rotation;   // bit mask
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class ControlRecords : public InputTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ControlRecords, EightWayCodeAndRotationBits)
{
    const CodeCase& c = GetParam();
    start_play(2);
    control_scheme[1] = 1;
    pad_release_all();
    for (int b : c.held)
        pad_force(b, 1);
    poll_for_tick();
    EXPECT_EQ(world.controls[0].mode, 1);
    EXPECT_EQ(world.controls[0].buttons, c.eight_way);
    EXPECT_EQ(world.controls[1].mode, 2);
    EXPECT_EQ(world.controls[1].buttons, c.rotation);
    EXPECT_EQ(world.game_state, STATE_PLAYING);
}

// Keys {0, 4, 2, 6}: up, down, left, right; in rotation: accelerate,
// rotate left, rotate right, (unused).
INSTANTIATE_TEST_SUITE_P(
    Table, ControlRecords,
    ::testing::Values(CodeCase{"nothing", {}, 0, 0},
                      CodeCase{"up", {0}, 7, 4},
                      CodeCase{"down", {4}, 8, 1},
                      CodeCase{"left", {2}, 5, 2},
                      CodeCase{"right", {6}, 6, 0},
                      CodeCase{"up_left", {0, 2}, 1, 6},
                      CodeCase{"up_right", {0, 6}, 2, 4},
                      CodeCase{"down_right", {4, 6}, 3, 1},
                      CodeCase{"down_left", {4, 2}, 4, 3},
                      CodeCase{"up_left_right", {0, 2, 6}, 1, 6},
                      CodeCase{"left_right", {2, 6}, 5, 2},
                      CodeCase{"up_down", {0, 4}, 7, 5},
                      CodeCase{"all_four", {0, 4, 2, 6}, 1, 7},
                      CodeCase{"contact_up_left", {1}, 1, 0},
                      CodeCase{"contact_up_right", {7}, 2, 0},
                      CodeCase{"contact_down_right", {5}, 3, 0},
                      CodeCase{"contact_down_left", {3}, 4, 0},
                      CodeCase{"contact_beats_key", {3, 6}, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, PlayersThreeToFiveHaveEveryKeyOnButtonZero)
{
    start_play(5);
    control_scheme[4] = 1;
    hold({0});
    poll_for_tick();
    EXPECT_EQ(world.controls[0].buttons, 7);  // plain up
    EXPECT_EQ(world.controls[1].buttons, 7);
    EXPECT_EQ(world.controls[2].buttons, 1);  // up and left at once: up-left
    EXPECT_EQ(world.controls[3].buttons, 1);
    EXPECT_EQ(world.controls[4].mode, 2);
    EXPECT_EQ(world.controls[4].buttons, 7);  // every rotation bit
}

TEST_F(InputTest, DiagonalContactSteersEveryEightWayPlayer)
{
    start_play(MAX_PLAYERS);
    player_keys[1][0] = 12;  // a remapped table does not matter
    hold({1});
    poll_for_tick();
    for (int i = 0; i < MAX_PLAYERS; i++)
        EXPECT_EQ(world.controls[i].buttons, 1) << "player " << i + 1;
}

TEST_F(InputTest, OnlyPlayerSlotsBelowTheCountGetRecords)
{
    start_play(3);
    world.objects[1].type = TYPE_CREATOR;  // player 2 is being reborn
    world.objects[2].live = 0;             // player 3 is out of lives but still a player
    world.objects[3].type = TYPE_PLAYER;   // beyond player_count
    hold({0, 6});
    poll_for_tick();
    EXPECT_EQ(world.controls[0].buttons, 2);  // up-right
    EXPECT_EQ(world.controls[1].mode, 0);     // kept from before
    EXPECT_EQ(world.controls[1].buttons, -1);
    EXPECT_EQ(world.controls[2].mode, 1);
    EXPECT_EQ(world.controls[2].buttons, 1);  // every key on button 0: up-left
    EXPECT_EQ(world.controls[3].buttons, -1);
}

// --- Help toggle ---------------------------------------------------------

TEST_F(InputTest, HelpTogglesOncePerPressInEveryState)
{
    for (int state : {(int)STATE_PLAYING, (int)STATE_MENU, 7}) {
        reset_test_world();
        help_overlay = help_button_was_down = 0;
        if (state == STATE_MENU)
            menu_enter();
        world.game_state = state;
        const std::vector<std::pair<bool, int>> steps = {
            {true, 1}, {true, 1}, {true, 1}, {false, 1}, {true, 0}, {false, 0}, {false, 0}, {true, 1}};
        for (size_t k = 0; k < steps.size(); k++) {
            pad_force(10, steps[k].first);
            poll_for_tick();
            EXPECT_EQ(help_overlay, steps[k].second) << "state " << state << " poll " << k;
        }
    }
}

// --- Pause ---------------------------------------------------------------

TEST_F(InputTest, PauseWaitsForReleaseThenForAPressSleepingBetweenPolls)
{
    start_play(1);
    // The poll itself, three polls still holding pause, two idle polls,
    // a button outside the pause set, then button 13 ends the pause.
    run_script({{11}, {11}, {11}, {11}, {}, {}, {16}, {0}, {13}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 9u);
    EXPECT_EQ(resync_timer, 1);
    EXPECT_EQ(world.game_state, STATE_PLAYING);
    // Eight polls inside the pause, each after a short sleep in virtual
    // time: a few milliseconds, not a spin and not a stall.
    const int64_t per_poll = clock_fake_slept() / 7;
    EXPECT_GE(per_poll, 1000);
    EXPECT_LE(per_poll, 20000);
    EXPECT_GE(clock_fake_slept(), 7 * 1000);
    // The button that ended it takes its ordinary effect in the same poll:
    // up from button 0 was released before, 13 means nothing in play.
    EXPECT_EQ(world.controls[0].buttons, 0);
}

TEST_F(InputTest, PauseSetIsEightToFifteenAndEighteen)
{
    world.game_state = 0;  // no state handling after the pause
    for (int b = 0; b < PAD_BUTTONS; b++) {
        const bool in_set = (b >= 8 && b <= 15) || b == 18;
        // Held after the pause press, a button of the set keeps the
        // release wait going until it too is let go.
        run_script({{11}, {b}, {8}, {}, {8}});
        poll_for_tick();
        EXPECT_EQ(script_updates, in_set ? 5u : 3u) << "release wait, button " << b;
        // Pressed once all are up, a button of the set ends the pause.
        run_script({{11}, {}, {b}, {8}});
        poll_for_tick();
        EXPECT_EQ(script_updates, in_set ? 3u : 4u) << "resume wait, button " << b;
    }
}

TEST_F(InputTest, PauseInTheMenuEndsWithAButtonThatThenActsInTheMenu)
{
    menu_enter();
    box_steps_left = 0;
    run_script({{11}, {}, {13}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 3u);
    EXPECT_EQ(resync_timer, 1);
    EXPECT_EQ(select_held, 1);  // 13 now held at rest in the menu
}

TEST_F(InputTest, PauseEndedWithPauseStillHeldPausesAgainAtTheNextPoll)
{
    start_play(1);
    run_script({{11}, {}, {11}, {11}, {}, {8}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 3u);
    poll_for_tick();
    EXPECT_EQ(script_updates, 6u);  // paused again: released, then ended by 8
}

TEST_F(InputTest, PauseEndedWithBackReturnsToTheMenuInTheSamePoll)
{
    start_play(1);
    // Pause, release, end with 9; 9 then stays held two more polls.
    run_script({{11}, {}, {9}, {9}, {9}, {}});
    poll_for_tick();
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(script_updates, 6u);  // waited for the back button to be let go
    EXPECT_EQ(world.controls[0].mode, 1);  // the records of this poll were written
}

TEST_F(InputTest, BackInPlayReturnsToTheMenuAfterItsReleaseAndStillWritesRecords)
{
    start_play(2);
    run_script({{9, 0}, {9, 0}, {9, 0}, {9, 0}, {0}});
    poll_for_tick();
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(script_updates, 5u);
    EXPECT_GT(clock_fake_slept(), 0);  // the wait sleeps between polls
    // The records come from the state after the release: up only.
    EXPECT_EQ(world.controls[0].buttons, 7);
    EXPECT_EQ(world.controls[1].buttons, 7);
}

// --- Scheme toggle and key redefinition ----------------------------------

TEST_F(InputTest, ToggleSchemeRenamesThePlayerAndKeepsTheSelection)
{
    world.player_count = 3;
    menu_enter();
    build_control_menu();
    menu_selected = 3;  // "PLAYER 2:KEYBOARD"
    toggle_control_scheme();
    EXPECT_EQ(control_scheme[1], 1);
    EXPECT_STREQ(menu_items[3].text, "PLAYER 2:ROTATION KEYBOARD");
    EXPECT_EQ(menu_selected, 3);
    toggle_control_scheme();
    EXPECT_EQ(control_scheme[1], 0);
    EXPECT_STREQ(menu_items[3].text, "PLAYER 2:KEYBOARD");
    control_scheme[1] = 2;  // not a scheme: left alone
    toggle_control_scheme();
    EXPECT_EQ(control_scheme[1], 2);
}

// --- Key capture -----------------------------------------------------------

const int KEY_W = KEY_BUTTON_BASE + 'w', KEY_S = KEY_BUTTON_BASE + 's';
const int KEY_A = KEY_BUTTON_BASE + 'a', KEY_D = KEY_BUTTON_BASE + 'd';

// CHANGE KEYS of a player, opened the way the menu does it: on the release
// poll of the activating button, which the test may still hold. Runs in a
// scratch directory, where the key file is written.
class KeyCaptureTest : public InputTest {
protected:
    TempDir dir;

    void open_change_keys(int player, std::initializer_list<int> held = {})
    {
        world.player_count = 5;
        menu_enter();
        build_control_menu();
        menu_selected = 2 + 2 * player;  // "CHANGE KEYS" of that player
        hold(held);
        start_key_redefinition();
    }
    // One poll with exactly these buttons down.
    void poll(std::initializer_list<int> buttons)
    {
        hold(buttons);
        poll_for_tick();
        if (world.game_state == STATE_KEYS)  // as the frame draws it
            keys_screen_draw(1);
    }
    std::vector<int> row(int p) { return {player_keys[p][0], player_keys[p][1], player_keys[p][2], player_keys[p][3]}; }
};

TEST_F(KeyCaptureTest, EveryEightWaySlotTakesTheNextNewPressThenTheFileIsWritten)
{
    open_change_keys(1);
    EXPECT_EQ(world.game_state, STATE_KEYS);
    keys_screen_draw(1);
    EXPECT_STREQ(keys_player_line, "PLAYER:2");
    EXPECT_STREQ(keys_key_line, "KEY:UP");
    EXPECT_STREQ(keys_captured_lines[0], "");

    // A press is taken once: still held at the next poll it is not the
    // next slot's key. Nothing pressed waits.
    const struct {
        std::vector<int> held;
        const char* asks;
        int slot;
    } steps[] = {
        {{KEY_W}, "KEY:DOWN", 1}, {{KEY_W}, "KEY:DOWN", 1}, {{}, "KEY:DOWN", 1},
        {{KEY_S}, "KEY:LEFT", 2}, {{KEY_A}, "KEY:RIGHT", 3}, {{KEY_D}, "KEYS SET", 4},
    };
    for (const auto& st : steps) {
        pad_release_all();
        for (int b : st.held)
            pad_force(b, 1);
        poll_for_tick();
        keys_screen_draw(1);
        EXPECT_EQ(keys_slot, st.slot);
        EXPECT_STREQ(keys_key_line, st.asks);
    }
    // Each captured key is on screen under the question.
    EXPECT_STREQ(keys_captured_lines[0], "UP:W");
    EXPECT_STREQ(keys_captured_lines[1], "DOWN:S");
    EXPECT_STREQ(keys_captured_lines[2], "LEFT:A");
    EXPECT_STREQ(keys_captured_lines[3], "RIGHT:D");
    EXPECT_EQ(row(1), (std::vector<int>{KEY_W, KEY_S, KEY_A, KEY_D}));
    EXPECT_EQ(read_file("tumbix.keys"), "") << "saved only once the last key is let go";

    // D still held: the screen stays, so D does not reach the menu.
    poll({KEY_D});
    EXPECT_EQ(world.game_state, STATE_KEYS);
    poll({});
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(menu_selected, 4);
    EXPECT_EQ(menu_item_count, 11);  // the control menu, rebuilt
    EXPECT_STREQ(menu_items[4].text, "CHANGE KEYS");
    EXPECT_EQ(row(0), (std::vector<int>{0, 4, 2, 6}));  // other players untouched

    // The file holds the new row; loaded over the start-up table it
    // gives the same keys back.
    EXPECT_NE(read_file("tumbix.keys").find("player 2 138 134 116 119"), std::string::npos)
        << read_file("tumbix.keys");
    set_default_keys();
    load_keys();
    EXPECT_EQ(row(1), (std::vector<int>{KEY_W, KEY_S, KEY_A, KEY_D}));
}

TEST_F(KeyCaptureTest, RotationSchemeAsksForThreeKeysAndLeavesTheFourthSlot)
{
    control_scheme[0] = 1;
    open_change_keys(0);
    keys_screen_draw(1);
    EXPECT_STREQ(keys_key_line, "KEY:ACCELERATION");
    poll({KEY_W});
    EXPECT_STREQ(keys_key_line, "KEY:ROTATE LEFT");
    EXPECT_STREQ(keys_captured_lines[0], "ACCELERATION:W");
    poll({KEY_A});
    EXPECT_STREQ(keys_key_line, "KEY:ROTATE RIGHT");
    poll({KEY_D});
    EXPECT_STREQ(keys_key_line, "KEYS SET");
    EXPECT_STREQ(keys_captured_lines[2], "ROTATE RIGHT:D");
    EXPECT_STREQ(keys_captured_lines[3], "");
    poll({});
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(row(0), (std::vector<int>{KEY_W, KEY_A, KEY_D, 6}));

    // And the rotation record reads them.
    start_play(1);
    poll({KEY_W, KEY_D});
    EXPECT_EQ(world.controls[0].mode, 2);
    EXPECT_EQ(world.controls[0].buttons, 4 | 2);
}

TEST_F(KeyCaptureTest, BackCancelsAndKeepsTheOldRow)
{
    open_change_keys(0);
    poll({KEY_W});
    poll({KEY_S});
    EXPECT_EQ(player_keys[0][0], KEY_W);  // taken as it goes ...
    poll({BUTTON_BACK});
    EXPECT_EQ(row(0), (std::vector<int>{0, 4, 2, 6}));  // ... and put back
    keys_screen_draw(1);
    EXPECT_STREQ(keys_key_line, "CANCELLED");
    EXPECT_STREQ(keys_captured_lines[0], "");
    // Held on, back would leave the control menu as well: wait for it.
    poll({BUTTON_BACK});
    EXPECT_EQ(world.game_state, STATE_KEYS);
    poll({});
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_EQ(menu_selected, 2);
    EXPECT_EQ(read_file("tumbix.keys"), "") << "a cancel writes nothing";
}

TEST_F(KeyCaptureTest, ButtonsHeldWhenTheScreenOpensOrTheGamesOwnButtonsAreNotTaken)
{
    // Activate and up were down as the screen opened; held on, neither
    // counts, and a held back does not cancel either.
    open_change_keys(2, {BUTTON_SELECT, BUTTON_UP, BUTTON_BACK});
    poll({BUTTON_SELECT, BUTTON_UP, BUTTON_BACK});
    poll({BUTTON_UP, BUTTON_BACK});
    EXPECT_EQ(keys_slot, 0);
    EXPECT_EQ(world.game_state, STATE_KEYS);
    poll({BUTTON_HELP});  // neither toggles the labels here nor is a key
    EXPECT_EQ(keys_slot, 0);
    EXPECT_EQ(help_overlay, 0);
    EXPECT_STREQ(keys_refused_line, "THE HELP KEY CANNOT STEER");
    poll({});
    poll({BUTTON_UP});  // pressed anew: taken
    EXPECT_EQ(keys_slot, 1);
    EXPECT_EQ(player_keys[2][0], BUTTON_UP);
    // Two new presses at once: the lower number is taken, the other counts
    // as held.
    poll({BUTTON_UP, 477, KEY_W});
    EXPECT_EQ(player_keys[2][1], KEY_W);
    poll({BUTTON_UP, 477, KEY_W});
    EXPECT_EQ(keys_slot, 2);

    // Pause does not pause over the screen (nothing else would show it
    // was refused), and is not taken.
    run_script({{BUTTON_PAUSE}, {}, {BUTTON_START}});
    poll_for_tick();
    EXPECT_EQ(script_updates, 1u) << "the pause ran";
    pad_set_update_hook(nullptr);
    keys_screen_draw(1);
    EXPECT_EQ(keys_slot, 2);
    EXPECT_STREQ(keys_refused_line, "THE PAUSE KEY CANNOT STEER");
    poll({});
    poll({BUTTON_START});
    EXPECT_EQ(player_keys[2][2], BUTTON_START);
    EXPECT_STREQ(keys_refused_line, "");
}

// The desktop's keys: one already steering another player, a game button
// or one already taken on this screen is refused with its reason, and
// every key is shown by its own name.
TEST_F(KeyCaptureTest, KeysInUseAreRefusedAndSaidSo)
{
    open_change_keys(1);
    set_desktop_default_keys();
    start_key_redefinition();  // player 2, its old row W S A D by place
    struct Step {
        std::vector<int> press;
        int slot_after;
        const char* refused;
    };
    const int k_place = position_button(45), w_place = position_button(25), semicolon_place = position_button(47);
    const Step steps[] = {
        {{k_place, KEY_BUTTON_BASE + 'k'}, 0, "K IS PLAYER 4'S UP"},
        {{BUTTON_SELECT}, 0, "THE ACTIVATE KEY CANNOT STEER"},
        {{BUTTON_VOLUME_UP}, 0, "THE VOLUME UP KEY CANNOT STEER"},
        {{BUTTON_VOLUME_DOWN}, 0, "THE VOLUME DOWN KEY CANNOT STEER"},
        {{BUTTON_UP}, 0, "UP IS PLAYER 1'S UP"},
        {{joy_direction_button(2, 0)}, 0, "PAD3 UP IS PLAYER 3'S UP"},
        {{w_place, KEY_BUTTON_BASE + 'w'}, 1, ""},  // its own key: taken, by place
        {{w_place, KEY_BUTTON_BASE + 'w'}, 1, "W IS ALREADY UP"},
        {{semicolon_place, KEY_BUTTON_BASE + ';'}, 2, ""},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.refused);
        poll({});
        for (int b : st.press)
            pad_force(b, 1);
        poll_for_tick();
        keys_screen_draw(1);
        EXPECT_EQ(keys_slot, st.slot_after);
        EXPECT_STREQ(keys_refused_line, st.refused);
    }
    EXPECT_EQ(player_keys[1][0], w_place);
    EXPECT_EQ(player_keys[1][1], semicolon_place);
    EXPECT_STREQ(keys_captured_lines[1], "DOWN:;");
    char name[24];
    pad_button_name(KEY_BUTTON_BASE + ';', name, sizeof name);
    EXPECT_STREQ(name, ";");
}

// --- Buttons from 19 up in play --------------------------------------------

TEST_F(InputTest, TwoPlayersOnTheirOwnKeysSteerApart)
{
    start_play(3);
    const int keys[4] = {KEY_W, KEY_S, KEY_A, KEY_D};
    const int directions[4] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
    for (int k = 0; k < 4; k++) {
        player_keys[1][k] = keys[k];
        player_alt_keys[1][k] = joy_direction_button(1, directions[k]);
    }
    struct {
        std::vector<int> held;
        int p1, p2;
    } cases[] = {
        {{KEY_D}, 0, 6},
        {{BUTTON_LEFT}, 5, 0},
        {{BUTTON_LEFT, KEY_W}, 5, 7},
        {{KEY_W, KEY_D}, 0, 2},
        {{joy_direction_button(1, BUTTON_DOWN)}, 0, 8},  // the second gamepad
        {{joy_direction_button(1, BUTTON_DOWN), KEY_A}, 0, 4},
    };
    for (const auto& c : cases) {
        pad_release_all();
        for (int b : c.held)
            pad_force(b, 1);
        poll_for_tick();
        EXPECT_EQ(world.controls[0].buttons, c.p1) << c.held[0];
        EXPECT_EQ(world.controls[1].buttons, c.p2) << c.held[0];
        EXPECT_EQ(world.controls[2].buttons, 0) << "player 3 stays on button 0";
    }
}

// --- On a real screen ----------------------------------------------------

class InputScreenTest : public GameTest {};

int count_differences(SDL_Surface* a, SDL_Surface* b, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            n += read_pixel(a, x, y) != read_pixel(b, x, y);
    return n;
}

SDL_Surface* copy_of_screen()
{
    SDL_Surface* c = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 16, screen->format->Rmask,
                                          screen->format->Gmask, screen->format->Bmask, 0);
    SDL_BlitSurface(screen, nullptr, c, nullptr);
    return c;
}

TEST_F(InputScreenTest, PauseLabelIsDrawnAtTheCentreOfTheArena)
{
    SDL_FillRect(screen, nullptr, 0);
    SDL_Surface* before = copy_of_screen();
    run_script({{11}, {}, {8}});
    poll_for_tick();
    EXPECT_GT(count_differences(screen, before, 140, 106, 40, 8), 10);
    // Nothing outside the label's cells.
    const int all = count_differences(screen, before, 0, 0, 320, 240);
    EXPECT_EQ(all, count_differences(screen, before, 140, 106, 44, 10));
    SDL_FreeSurface(before);
}

TEST_F(InputScreenTest, KeyScreenLinesAreDrawnCentred)
{
    menu_selected = 2;  // "CHANGE KEYS" of player 1
    start_key_redefinition();
    SDL_FillRect(screen, nullptr, 0);
    SDL_Surface* before = copy_of_screen();
    keys_screen_draw(1);
    // "PLAYER:1" (8 cells) from x = 128 at y = 120; "KEY:UP" (6) from 136 at 130;
    // "ESCAPE OR BACK: CANCEL" (22) from 72 at 195.
    EXPECT_GT(count_differences(screen, before, 128, 120, 64, 8), 10);
    EXPECT_GT(count_differences(screen, before, 136, 130, 48, 8), 10);
    EXPECT_GT(count_differences(screen, before, 72, 195, 176, 8), 10);
    EXPECT_EQ(count_differences(screen, before, 0, 0, 320, 119), 0);
    EXPECT_EQ(count_differences(screen, before, 0, 141, 320, 54), 0);
    EXPECT_EQ(count_differences(screen, before, 0, 206, 320, 34), 0);

    // A captured key shows under the question: "UP:W" (4) from 144 at 145.
    pad_force(KEY_BUTTON_BASE + 'w', 1);
    poll_for_tick();
    pad_release_all();
    SDL_FillRect(screen, nullptr, 0);
    keys_screen_draw(1);
    EXPECT_GT(count_differences(screen, before, 144, 145, 32, 8), 10);
    EXPECT_EQ(count_differences(screen, before, 0, 141, 144, 14), 0);
    EXPECT_EQ(count_differences(screen, before, 176, 141, 144, 14), 0);
    SDL_FreeSurface(before);
    world.game_state = STATE_MENU;
}

}  // namespace
