// test_net_menu.cpp -- the desktop's "NETWORK" menu: where it shows and
// where it must not, its address entry, and a game hosted from it that a
// simulator joins.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend_seams.h"
#include "session/session_seams.h"
#include "frontend/input.h"
#include "frontend/menu.h"
#include "session/net_menu.h"
#include "session/netplay.h"
#include "frontend/prefs.h"
#include "platform/buttons.h"
#include "platform/platform_seams.h"
#include "shell/main_loop.h"
#include "support/child_process.h"
#include "support/game_env.h"
#include "support/temp_dir.h"
#include "world/world.h"

namespace {

std::vector<std::string> item_texts()
{
    std::vector<std::string> t;
    for (int i = 0; i < menu_item_count; i++)
        t.push_back(menu_items[i].text);
    return t;
}

class NetMenuTest : public GameTest {
protected:
    void TearDown() override
    {
        prefs_desktop = 0;
        pad_set_update_hook(nullptr);
        GameTest::TearDown();
    }
};

// The drawn row of item i: the sliders must sit on their items' rows.
int item_row(int i) { return screen_height / 2 - 5 * menu_item_count + 10 * i + 20; }

TEST_F(NetMenuTest, OnlyTheDesktopsPlainLocalGameOffersNetwork)
{
    const std::vector<std::string> plain = {"START GAME", " 1  PLAYER", "LEVEL  001 ", "CONTROL",
                                            "GAME MODE", "DIFFICULTY", "SOUND AVAILABLE", "QUIT"};
    std::vector<std::string> desktop = plain;
    desktop.insert(desktop.end() - 1, "NETWORK");
    sound_wanted = 1;
    world.player_count = 1;

    struct Case {
        const char* name;
        int desktop;
        int recording;
        const std::vector<std::string>& items;
    };
    TempDir dir;
    const Case cases[] = {
        {"no_prefs_file", 0, 0, plain},
        {"desktop", 1, 0, desktop},
        {"desktop_recording", 1, 1, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs_desktop = c.desktop;
        char error[200];
        if (c.recording) {
            ASSERT_TRUE(netplay_record((dir.path() + "/r.demo").c_str(), error, sizeof error)) << error;
        }
        menu_enter();
        std::vector<std::string> got = item_texts();
        got[6] = "SOUND AVAILABLE";  // whatever the sound device said
        EXPECT_EQ(got, c.items);
        EXPECT_EQ(slider_dec[0].y, item_row(1));
        EXPECT_EQ(slider_dec[1].y, item_row(2));
        EXPECT_EQ(menu_quit_item(), menu_item_count - 1);
        if (c.recording)
            netplay_finish();
    }

    // NETWORK leads to HOST and JOIN, and back.
    prefs_desktop = 1;
    menu_enter();
    menu_items[7].action();
    EXPECT_EQ(item_texts(), (std::vector<std::string>{"HOST", "JOIN", "BACK TO MAIN MENU"}));
    EXPECT_EQ(slider_count, 0);
    menu_items[2].action();
    EXPECT_TRUE(menu_is_main());
}

TEST(AddressEntry, ThePadCyclesDigitsDotsAndAColonAndGapsDropOut)
{
    struct Case {
        const char* start;
        int cursor;
        std::vector<int> presses;
        const char* text;
        int cursor_after;
        const char* typed;  // nullptr: nothing typed
    };
    const int U = BUTTON_UP, D = BUTTON_DOWN, L = BUTTON_LEFT, R = BUTTON_RIGHT;
    const Case cases[] = {
        {"127.0.0.1", 0, {U}, "227.0.0.1", 0, "227.0.0.1"},
        {"127.0.0.1", 0, {D, D}, " 27.0.0.1", 0, "27.0.0.1"},
        {"9", 0, {U, U, U}, " ", 0, nullptr},              // 9 . : then the gap
        {"0", 0, {D}, " ", 0, nullptr},                    // down from 0 is the gap
        {"1.2", 0, {L, R, R, R, R}, "1.2", 3, "1.2"},      // one past the end, no further
        {"1.2", 3, {U, R, U, U}, "1.201", 4, "1.201"},     // new characters start at 0
        {"1", 1, {D}, "1:", 1, "1:"},                      // or, going down, at the colon
        {"10.0.0.1", 1, {D}, "1 .0.0.1", 1, "1.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.cursor));
        char text[NET_ADDRESS_CHARS + 1];
        snprintf(text, sizeof text, "%s", c.start);
        int cursor = c.cursor;
        for (int b : c.presses)
            address_edit(text, &cursor, b);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(cursor, c.cursor_after);
        char typed[NET_ADDRESS_CHARS + 1];
        if (c.typed) {
            EXPECT_TRUE(address_typed(text, typed, sizeof typed));
            EXPECT_STREQ(typed, c.typed);
        }
    }
    // Twenty-one characters at most, however far right the pad goes.
    char text[NET_ADDRESS_CHARS + 1] = "";
    int cursor = 0;
    for (int k = 0; k < 40; k++) {
        address_edit(text, &cursor, BUTTON_UP);
        address_edit(text, &cursor, BUTTON_RIGHT);
    }
    EXPECT_EQ((int)strlen(text), NET_ADDRESS_CHARS);
    EXPECT_EQ(cursor, NET_ADDRESS_CHARS - 1);
    char typed[4];
    EXPECT_FALSE(address_typed("   ", typed, sizeof typed));
}

// The host's Return, pressed and let go over and over while the lobby
// waits for its guest: the host starts once the guest is in and measured.
// The guest: a simulator that joins the host's port once the host has
// one (it hosts on port 0, any free one) and plays an idle script.
pid_t guest = -1;
std::string guest_script;

void start_guest_once_hosting()
{
    if (guest >= 0 || net_host_port() == 0)
        return;
    const std::string join = "127.0.0.1:" + std::to_string(net_host_port());
    guest = fork();
    if (guest == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(126);
        exec_own_program(own_program("tumbix-sim"),
                         {"--join", join.c_str(), "--ticks", "60", "--script", guest_script.c_str()});
        _exit(127);
    }
}

void press_start_now_and_then()
{
    static int n = 0;
    start_guest_once_hosting();
    pad_force(BUTTON_SELECT, ++n % 4 < 2);
}

TEST_F(NetMenuTest, HostChosenInTheMenuPlaysWithAGuestAndComesBackWhenItLeaves)
{
    TempDir scratch(false);
    network_menu_set_port(0);
    const std::string script = scratch.path() + "/idle.script";
    guest_script = script;
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("100000 -\n", f);
    fclose(f);

    prefs_desktop = 1;
    world.player_count = 1;
    menu_enter();
    menu_items[7].action();  // NETWORK
    menu_items[0].action();  // HOST: opens at the next poll
    EXPECT_TRUE(menu_is_main());

    // One tick: its poll runs the lobby until the game starts, then plays
    // the first step, as a game started from the command line does.
    pad_set_update_hook(press_start_now_and_then);
    main_loop_tick();
    pad_set_update_hook(nullptr);
    pad_force(BUTTON_SELECT, 0);
    ASSERT_GE(guest, 0) << "the host never had a port";
    ASSERT_TRUE(netplay_active()) << netplay_message();
    EXPECT_EQ(world.player_count, 2);
    EXPECT_FALSE(network_menu_offered()) << "no NETWORK item inside a network game";

    // The guest plays its 60 ticks and leaves; the host says so and is
    // back at its own main menu, NETWORK and all.
    // Whole ticks, frames and all: a frame moves the particles, which are
    // the world's too.
    for (int k = 0; k < 5000 && !strstr(netplay_message(), "LEFT"); k++)
        main_loop_tick();
    EXPECT_STREQ(netplay_message(), "PLAYER 2 LEFT");
    EXPECT_FALSE(netplay_active());
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_TRUE(menu_is_main());
    EXPECT_EQ(item_texts()[7], "NETWORK");
    int status = 0;
    ASSERT_TRUE(wait_or_kill(guest, &status, 30000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    netplay_leave();
}

}  // namespace
