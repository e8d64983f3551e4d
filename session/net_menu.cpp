// net_menu.cpp -- the desktop's "NETWORK" menu, its address entry and the
// start of a network game chosen there.
#include "net_menu.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/net_find.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../platform/version.h"
#include "../render/framebuffer.h"
#include "../sdl/SFont.h"
#include "../world/world.h"
#include "session_seams.h"
#include "../frontend/input.h"
#include "../frontend/menu.h"
#include "net_lobby.h"
#include "netplay.h"
#include "../frontend/prefs.h"
#include "../frontend/title.h"

const char address_chars[] = "0123456789.: ";

namespace {

enum { WANT_NOTHING, WANT_HOST, WANT_JOIN };
int wanted = WANT_NOTHING;
// The address field as last left this run; the preferences' last address
// joined before that, else the machine itself.
char address[NET_ADDRESS_CHARS + 1] = "";
char joined[NET_ADDRESS_CHARS + 1];
int menu_port = NET_DEFAULT_PORT;
constexpr int ASK_EVERY_PASSES = 25;  // a query a second at 40 ms a pass
constexpr int LIST_ROWS = 6;

int char_index(char c)
{
    const char* at = strchr(address_chars, c);
    return at && c ? (int)(at - address_chars) : (int)strlen(address_chars) - 1;
}

void centred(int y, const char* text)
{
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(text), y, text);
}

void left(int x, int y, const char* text) { put_string(screen, font_white_on_black, x, y, text); }

// One row of the list: the host's name, where it is, and its players (or
// why it cannot be joined).
void game_row(const NetGameFound& g, int picked, char* out, int size)
{
    char where[NET_IP_TEXT + 8];
    snprintf(where, sizeof where, "%.45s:%d", g.address, (int)g.game.port);
    char state[NET_FIND_VERSION_TEXT + 2];
    if (strcmp(g.game.version, TUMBIX_VERSION) != 0)
        snprintf(state, sizeof state, "V%s", g.game.version);
    else if (!g.game.open)
        snprintf(state, sizeof state, "FULL");
    else
        snprintf(state, sizeof state, "%dP", g.game.players);
    snprintf(out, (size_t)size, "%c%-10.10s %-21.21s %s", picked ? '>' : ' ', g.game.name, where, state);
}

void draw_entry(const char* text, int cursor, const NetGameFound* games, int n, int picked)
{
    if (!screen || !font_white_on_black)
        return;
    SDL_FillRect(screen, nullptr, 0);
    centred(16, "JOIN A NETWORK GAME");
    centred(36, strcmp(net_find_destination(), NET_FIND_LAN) == 0 ? "GAMES ON THE LOCAL NETWORK:"
                                                                   : "GAMES FOUND:");
    for (int k = 0; k < n && k < LIST_ROWS; k++) {
        char row[64];
        game_row(games[k], k == picked, row, sizeof row);
        left(8, 50 + 11 * k, row);
    }
    if (n == 0)
        centred(50, "NONE YET: LOOKING...");
    centred(124, "OR THE HOST'S ADDRESS:");
    char shown[NET_ADDRESS_CHARS + 2];
    char mark[NET_ADDRESS_CHARS + 2];
    int len = (int)strlen(text);
    shown[0] = picked < 0 ? '>' : ' ';
    mark[0] = ' ';
    for (int k = 0; k < NET_ADDRESS_CHARS; k++) {
        shown[k + 1] = k < len ? text[k] : ' ';
        mark[k + 1] = k == cursor && picked < 0 ? '^' : ' ';
    }
    shown[NET_ADDRESS_CHARS + 1] = mark[NET_ADDRESS_CHARS + 1] = '\0';
    centred(138, shown);
    centred(148, mark);
    if (picked >= 0) {
        centred(172, "UP, DOWN: PICK A GAME");
        centred(184, "TYPE OR TAB: THE ADDRESS");
    } else {
        centred(172, "TYPE, OR UP, DOWN: CHANGE");
        centred(184, "LEFT, RIGHT: MOVE  BACKSPACE: DELETE");
        if (n > 0)
            centred(196, "TAB: THE GAMES FOUND");
    }
    centred(212, "RETURN: JOIN  ESCAPE: BACK");
    SDL_Flip(screen);
}

}  // namespace

int network_join_screen(char* out, int size)
{
    char text[NET_ADDRESS_CHARS + 1];
    snprintf(text, sizeof text, "%s", address[0] ? address : prefs.last_join[0] ? prefs.last_join : "127.0.0.1");
    // At the end, where typing goes on or Backspace takes back.
    int cursor = (int)strlen(text) < NET_ADDRESS_CHARS ? (int)strlen(text) : NET_ADDRESS_CHARS - 1;
    char error[96];
    int searching = net_find_start(error, sizeof error);
    NetGameFound games[NET_FIND_MAX];
    int n = 0;
    // The first game found is picked, unless the player has turned to
    // the field; -1 is the field.
    int picked = -1, turned = 0;
    pad_typing(1);
    // Buttons held on arrival (the Return that chose JOIN) count only once
    // they are let go and pressed again.
    int was[PAD_BUTTONS];
    for (int b = 0; b < PAD_BUTTONS; b++)
        was[b] = 1;
    int result = 0;
    for (int pass = 0;; pass++) {
        read_pad();
        if (pad_quit_requested())
            break;
        if (searching) {
            if (pass % ASK_EVERY_PASSES == 0)
                net_find_ask();
            n = net_find_poll(games, LIST_ROWS);
        }
        if (picked < 0 && !turned && n > 0)
            picked = 0;
        if (picked >= n)
            picked = n - 1;
        char typed[40];
        int t = pad_typed(typed, sizeof typed);
        for (int k = 0; k < t; k++)
            if (address_type(text, &cursor, typed[k]))
                picked = -1, turned = 1;
        static const int moves[] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_A, BUTTON_START};
        for (int b : moves) {
            int down = pad_button(b);
            int pressed = down && !was[b];
            was[b] = down;
            if (!pressed)
                continue;
            if (b == BUTTON_START) {
                picked = picked < 0 && n > 0 ? 0 : -1;
                turned = 1;
            } else if (picked >= 0) {
                if (b == BUTTON_UP)
                    picked--;
                else if (b == BUTTON_DOWN && picked + 1 < n)
                    picked++;
                turned = 1;
            } else {
                address_edit(text, &cursor, b);
                turned = 1;
            }
        }
        int back = pad_button(BUTTON_BACK);
        if (back && !was[BUTTON_BACK])
            break;
        was[BUTTON_BACK] = back;
        int select = pad_button(BUTTON_SELECT);
        if (!select && was[BUTTON_SELECT] == 2) {
            if (picked >= 0) {
                snprintf(out, (size_t)size, "%s:%d", games[picked].address, games[picked].game.port);
                result = 1;
                break;
            }
            if (address_typed(text, out, size)) {
                snprintf(address, sizeof address, "%s", text);
                result = 1;
                break;
            }
        }
        was[BUTTON_SELECT] = select ? (was[BUTTON_SELECT] ? was[BUTTON_SELECT] : 2) : 0;
        draw_entry(text, cursor, games, n, picked);
        clock_sleep_us(40000);
    }
    pad_typing(0);
    net_find_stop();
    return result;
}

namespace {

void choose_host()
{
    wanted = WANT_HOST;
    build_main_menu();
}

void choose_join()
{
    if (network_join_screen(joined, sizeof joined))
        wanted = WANT_JOIN;
    // However long the entry took, the tick schedule starts again.
    resync_timer = 1;
    build_main_menu();
}

}  // namespace

void network_menu_set_port(int port) { menu_port = port; }

void address_edit(char* text, int* cursor, int button)
{
    int n = (int)strlen(text);
    int& at = *cursor;
    const int count = (int)strlen(address_chars);
    switch (button) {
    case BUTTON_LEFT:
        if (at > 0)
            at--;
        break;
    case BUTTON_RIGHT:
        // One past the end is where a new character goes.
        if (at < n && at < NET_ADDRESS_CHARS - 1)
            at++;
        break;
    case BUTTON_A:
        // Backspace: the character before the cursor goes.
        if (at > 0 && at <= n) {
            memmove(text + at - 1, text + at, (size_t)(n - at + 1));
            at--;
        }
        break;
    case BUTTON_UP:
    case BUTTON_DOWN: {
        int step = button == BUTTON_UP ? 1 : count - 1;
        if (at >= n) {
            // A new character: the first digit up, the gap's neighbour down.
            text[n] = button == BUTTON_UP ? address_chars[0] : address_chars[count - 2];
            text[n + 1] = '\0';
            break;
        }
        text[at] = address_chars[(char_index(text[at]) + step) % count];
        break;
    }
    default:
        break;
    }
}

int address_type(char* text, int* cursor, char c)
{
    int n = (int)strlen(text);
    int& at = *cursor;
    int ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
             c == ':' || c == '-' || c == '_';
    if (!ok || n >= NET_ADDRESS_CHARS || at > n)
        return 0;
    memmove(text + at + 1, text + at, (size_t)(n - at + 1));
    text[at] = c;
    if (at < NET_ADDRESS_CHARS - 1)
        at++;
    return 1;
}

int address_typed(const char* text, char* out, int size)
{
    int n = 0;
    for (const char* c = text; *c && n + 1 < size; c++)
        if (*c != ' ')
            out[n++] = *c;
    out[n] = '\0';
    return n > 0;
}

int network_menu_offered()
{
#ifdef __EMSCRIPTEN__
    return 0;  // a browser tab has no UDP (platform/web/net_web.cpp)
#else
    return prefs_desktop && netplay_plain_local();
#endif
}

void build_network_menu()
{
    slider_count = 0;
    menu_item_count = 3;
    menu_selected = 0;
    menu_items[0] = MenuItem{"HOST", choose_host};
    menu_items[1] = MenuItem{"JOIN", choose_join};
    menu_items[2] = MenuItem{"BACK TO MAIN MENU", build_main_menu};
    aim_selection_box();
}

void network_menu_poll()
{
    if (wanted == WANT_NOTHING)
        return;
    NetOptions o;
    o.host = wanted == WANT_HOST;
    wanted = WANT_NOTHING;
    // The PLAYERS setting is how many play at this machine.
    o.local_players = world.player_count;
    o.port = menu_port;
    char host[NET_ADDRESS_CHARS + 1];
    if (!o.host) {
        if (!net_split_address(joined, host, sizeof host, &o.port))
            o.port = 0;
        o.address = host;
    }
    char error[160];
    if (!o.host && (o.port == 0 || !host[0])) {
        title_notice("NOT AN ADDRESS");
    } else if (!netplay_open(o, error, sizeof error)) {
        printf("network: %s\n", error);
        fflush(stdout);
        fprintf(stderr, "error: network: %s\n", error);
        fflush(stderr);
        // Whole, on as many lines as it takes ("... (IN USE?)" was cut).
        title_notice_wrapped(error);
    } else {
        if (!o.host)
            prefs_remember_join(joined);
        if (!net_lobby_screen())
            netplay_leave();
    }
    // The lobby took its time: the schedule starts again.
    resync_timer = 1;
    if (!netplay_active())
        menu_enter();
}
