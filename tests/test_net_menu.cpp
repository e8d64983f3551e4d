// test_net_menu.cpp -- the desktop's "NETWORK" menu: where it shows and
// where it must not, its address entry, and a game hosted from it that a
// simulator joins.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
#include "session/net_lobby.h"
#include "session/net_menu.h"
#include "session/netplay.h"
#include "frontend/prefs.h"
#include "platform/buttons.h"
#include "platform/net.h"
#include "platform/net_find.h"
#include "platform/version.h"
#include "platform/platform_seams.h"
#include "render/framebuffer.h"
#include "sdl/SFont.h"
#include "shell/main_loop.h"
#include "sound/sound.h"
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
    // NET_ADDRESS_CHARS characters at most, however far right the pad goes.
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

TEST(AddressEntry, TypedCharactersGoInAtTheCursorAndBackspaceTakesBack)
{
    struct Case {
        const char* start;
        int cursor;
        const char* keys;  // typed; '<' is Backspace, '[' and ']' left and right
        const char* text;
        int cursor_after;
    };
    const Case cases[] = {
        {"", 0, "192.168.1.20:25726", "192.168.1.20:25726", 18},
        {"127.0.0.1", 9, "<<<<<<<<<10.0.0.7", "10.0.0.7", 8},
        {"10.0.0.7", 8, "[[[[<2", "10.2.0.7", 4},        // Backspace, then typed over
        {"", 0, "game-box_2.lan", "game-box_2.lan", 14},  // host names too
        {"", 0, "a b/c;d\"", "abcd", 4},                // no gaps nor marks
        {"x", 0, "<", "x", 0},                           // nothing before the cursor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.keys);
        char text[NET_ADDRESS_CHARS + 1];
        snprintf(text, sizeof text, "%s", c.start);
        int cursor = c.cursor;
        for (const char* k = c.keys; *k; k++) {
            if (*k == '<')
                address_edit(text, &cursor, BUTTON_A);
            else if (*k == '[')
                address_edit(text, &cursor, BUTTON_LEFT);
            else if (*k == ']')
                address_edit(text, &cursor, BUTTON_RIGHT);
            else
                address_type(text, &cursor, *k);
        }
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(cursor, c.cursor_after);
    }
    // Full: nothing more goes in.
    char text[NET_ADDRESS_CHARS + 1] = "";
    int cursor = 0;
    for (int k = 0; k < NET_ADDRESS_CHARS + 5; k++)
        address_type(text, &cursor, '7');
    EXPECT_EQ((int)strlen(text), NET_ADDRESS_CHARS);
    EXPECT_FALSE(address_type(text, &cursor, '7'));
}

// A host machine of its own, on a free port that it tells through *port:
// it answers the search from its game port with the given name until
// killed.
pid_t answering_host(const char* name, int* port)
{
    int told[2];
    if (pipe(told) != 0)
        return -1;
    pid_t pid = fork();
    if (pid != 0) {
        close(told[1]);
        *port = 0;
        if (pid < 0 || read(told[0], port, sizeof *port) != (ssize_t)sizeof *port)
            *port = 0;
        close(told[0]);
        return pid;
    }
    close(told[0]);
    char error[128];
    if (!net_open_host(0, error, sizeof error))
        _exit(1);
    int bound = net_host_port();
    if (write(told[1], &bound, sizeof bound) != (ssize_t)sizeof bound)
        _exit(1);
    close(told[1]);
    NetFindAnswer a = {};
    snprintf(a.name, sizeof a.name, "%s", name);
    snprintf(a.version, sizeof a.version, "%s", TUMBIX_VERSION);
    a.port = (uint16_t)bound;
    a.players = 1;
    a.machines = 1;
    a.open = 1;
    net_find_set_answer(&a);
    for (int k = 0; k < 6000; k++) {  // at most a minute
        NetEvent ev;
        net_poll(&ev, 10);
    }
    _exit(0);
}

// The JOIN screen as a player works it: a script of passes, each with the
// buttons held and the characters typed at it.
struct Pass {
    int at;            // the screen's pass (40 ms each)
    int button;        // held from here to the next entry; -1 none
    const char* keys;  // typed at this pass
};
// The passes run in virtual time, the host's answer in real time: at pass
// 1 the script waits (up to 5 s) until the search has heard it.
void wait_for_the_answer()
{
    NetGameFound games[NET_FIND_MAX];
    for (int k = 0; k < 5000 && net_find_poll(games, NET_FIND_MAX) == 0; k++) {
        if (k % 100 == 0)
            net_find_ask();  // the host may not have been up for the first
        usleep(1000);
    }
}
const std::vector<Pass>* join_script = nullptr;
int join_pass = 0;
void run_join_script()
{
    const std::vector<Pass>& s = *join_script;
    int n = join_pass++;
    const Pass* now = nullptr;
    for (const Pass& p : s)
        if (p.at <= n)
            now = &p;
    for (int b : {BUTTON_UP, BUTTON_DOWN, BUTTON_A, BUTTON_START, BUTTON_SELECT, BUTTON_BACK})
        pad_force(b, now && now->button == b);
    for (const Pass& p : s)
        if (p.at == n && p.keys)
            pad_type_text(p.keys);
    if (n == 1)
        wait_for_the_answer();
}

TEST_F(NetMenuTest, JoinListsTheGamesFoundAndTakesATypedAddressStartingFromTheLastJoined)
{
    TempDir dir;
    ASSERT_TRUE(dir.entered());
    FILE* f = fopen(prefs_file_name, "w");
    ASSERT_NE(f, nullptr);
    fputs("tumbix prefs 1\njoin 10.1.2.3:4000\n", f);
    fclose(f);
    load_prefs();
    ASSERT_STREQ(prefs.last_join, "10.1.2.3:4000");

    int port = 0;
    pid_t host = answering_host("gamebox", &port);
    ASSERT_GT(host, 0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(net_find_set_destination(("127.0.0.1:" + std::to_string(port)).c_str()));

    struct Case {
        const char* name;
        std::vector<Pass> script;
        const char* joined;  // nullptr: left with Escape
    };
    const std::string found = "127.0.0.1:" + std::to_string(port);
    // By pass 30 the list has the host's game, and it is picked.
    const Case cases[] = {
        {"the_game_found", {{0, -1, nullptr}, {30, BUTTON_SELECT, nullptr}, {31, -1, nullptr}}, found.c_str()},
        {"typing_turns_to_the_field",
         {{0, -1, nullptr}, {30, -1, "77"}, {31, BUTTON_A, nullptr}, {32, BUTTON_SELECT, nullptr},
          {33, -1, nullptr}},
         "10.1.2.3:40007"},
        {"tab_up_and_down",
         {{0, -1, nullptr}, {30, BUTTON_START, nullptr}, {31, -1, nullptr}, {32, BUTTON_START, nullptr},
          {33, -1, nullptr}, {34, BUTTON_SELECT, nullptr}, {35, -1, nullptr}},
         found.c_str()},
        {"up_from_the_list_is_the_field",
         {{0, -1, nullptr}, {30, BUTTON_UP, nullptr}, {31, BUTTON_A, nullptr}, {32, BUTTON_SELECT, nullptr},
          {33, -1, nullptr}},
         "10.1.2.3:4000"},  // the field as the second case left it, less its last character
        {"escape", {{0, -1, nullptr}, {30, BUTTON_BACK, nullptr}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        join_script = &c.script;
        join_pass = 0;
        pad_set_update_hook(run_join_script);
        char out[NET_ADDRESS_CHARS + 1] = "";
        int joined = network_join_screen(out, sizeof out);
        pad_set_update_hook(nullptr);
        pad_release_all();
        EXPECT_EQ(joined, c.joined != nullptr);
        if (c.joined) {
            EXPECT_STREQ(out, c.joined);
        }
    }
    kill(host, SIGKILL);
    int status = 0;
    waitpid(host, &status, 0);
    net_find_set_destination("127.0.0.1");
    prefs = desktop_default_prefs;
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

// In the lobby: its lines noted, then Escape.
std::vector<std::string> lobby_seen;
void look_at_the_lobby_then_leave()
{
    static int n = 0;
    if (!net_is_open()) {
        pad_force(BUTTON_BACK, 0);  // left: the main menu would quit on it
        return;
    }
    char lines[5][40];
    int count = netplay_lobby_lines(lines, 5);
    lobby_seen.assign(lines, lines + count);
    pad_force(BUTTON_BACK, ++n % 4 < 2);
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

    // The guest plays its 60 ticks and leaves; the host says so and, alone
    // at its main menu, is back in its own game: NETWORK, its own PLAYERS.
    // Whole ticks, frames and all: a frame moves the particles, which are
    // the world's too.
    for (int k = 0; k < 5000 && !strstr(netplay_message(), "LEFT"); k++)
        main_loop_tick();
    EXPECT_EQ(std::string(netplay_message()).rfind("PLAYER 2 LEFT (", 0), 0u) << netplay_message();
    EXPECT_FALSE(netplay_active());
    EXPECT_EQ(world.game_state, STATE_MENU);
    EXPECT_TRUE(menu_is_main());
    EXPECT_EQ(item_texts()[7], "NETWORK");
    EXPECT_EQ(world.player_count, 1);
    EXPECT_EQ(item_texts()[1], " 1  PLAYER");
    int status = 0;
    ASSERT_TRUE(wait_or_kill(guest, &status, 30000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Hosting again: the lobby lists this machine's one player, and
    // Escape leaves it.
    menu_items[7].action();
    menu_items[0].action();
    pad_set_update_hook(look_at_the_lobby_then_leave);
    main_loop_tick();
    pad_set_update_hook(nullptr);
    pad_release_all();
    ASSERT_EQ(lobby_seen.size(), 1u);
    EXPECT_EQ(lobby_seen[0].rfind("1 ", 0), 0u) << lobby_seen[0];
    EXPECT_NE(lobby_seen[0].find(" HOST"), std::string::npos) << lobby_seen[0];
    EXPECT_FALSE(netplay_active());
    netplay_leave();
}

// The lobby's title band (rows 20 to 35) as drawn: the screen's bytes.
std::string title_band()
{
    std::string band;
    for (int y = 20; y < 36; y++)
        band.append(static_cast<const char*>(screen->pixels) + y * screen->pitch, (size_t)screen->pitch);
    return band;
}

std::string band_of(const char* title)
{
    SDL_FillRect(screen, nullptr, 0);
    put_string(screen, font_white_on_black, 160 - 4 * (int)strlen(title), 20, title);
    return title_band();
}

std::string lobby_band;
int lobby_passes = 0;

// The third pass of the lobby keeps what the second drew, and leaves.
void look_and_leave()
{
    if (++lobby_passes == 3) {
        lobby_band = title_band();
        pad_force(BUTTON_BACK, 1);
    }
}

TEST_F(NetMenuTest, AGuestThatNoOneAnswersIsConnectingNotJoined)
{
    // A port that takes datagrams and never answers them.
    int quiet = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(quiet, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(quiet, reinterpret_cast<sockaddr*>(&a), &n);
    NetOptions opt;
    opt.address = "127.0.0.1";
    opt.port = ntohs(a.sin_port);
    char error[128];
    ASSERT_TRUE(netplay_open(opt, error, sizeof error)) << error;
    lobby_passes = 0;
    pad_set_update_hook(look_and_leave);
    EXPECT_EQ(net_lobby_screen(), 0);
    pad_set_update_hook(nullptr);
    pad_force(BUTTON_BACK, 0);
    close(quiet);
    ASSERT_EQ(lobby_passes, 3);
    EXPECT_EQ(lobby_band, band_of("NETWORK GAME: CONNECTING"));
    EXPECT_NE(lobby_band, band_of("NETWORK GAME: JOINED"));
}


// The port a simulator hosting on port 0 got, from its "net host" line.
int hosted_port(const std::string& out_path)
{
    for (int k = 0; k < 2000; k++) {
        int port = 0;
        const std::string out = read_file(out_path);
        const size_t at = out.find("net host: port ");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos &&
            sscanf(out.c_str() + at, "net host: port %d", &port) == 1)
            return port;
        usleep(10000);
    }
    return 0;
}

TEST_F(NetMenuTest, AGuestsVolumeKeysAreItsOwnWhateverTheHostHolds)
{
    // The host: a simulator at its main menu holding volume up, then idle.
    TempDir scratch(false);
    const std::string script = scratch.path() + "/volume.script";
    const std::string out = scratch.path() + "/host.out";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "300 %d\n100000 -\n", BUTTON_VOLUME_UP);
    fclose(f);
    const pid_t host = fork();
    if (host == 0) {
        if (!freopen(out.c_str(), "w", stdout))
            _exit(126);
        exec_own_program(own_program("tumbix-sim"), {"--host", "0", "--machines", "2", "--ticks", "400",
                                                     "--script", script.c_str()});
        _exit(127);
    }
    const int port = hosted_port(out);
    ASSERT_NE(port, 0) << read_file(out);

    world.player_count = 1;
    set_volume(40.0f);
    NetOptions opt;
    opt.address = "127.0.0.1";
    opt.port = port;
    char error[128];
    ASSERT_TRUE(netplay_open(opt, error, sizeof error)) << error;
    ASSERT_EQ(netplay_lobby_wait(1), LOBBY_STARTED) << netplay_message();
    ASSERT_EQ(world.game_state, STATE_MENU);
    for (int k = 0; k < 60; k++)
        main_loop_tick();
    EXPECT_EQ(volume, 40.0f) << "the host's volume key reached the guest's sound";
    // This machine's own key does act on its own sound.
    pad_force(BUTTON_VOLUME_DOWN, 1);
    for (int k = 0; k < 10; k++)
        main_loop_tick();
    pad_force(BUTTON_VOLUME_DOWN, 0);
    EXPECT_LT(volume, 40.0f);
    netplay_leave();
    int status = 0;
    EXPECT_TRUE(wait_or_kill(host, &status, 30000));
}

}  // namespace
