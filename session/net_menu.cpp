// net_menu.cpp -- the desktop's "NETWORK" menu, its address entry and the
// start of a network game chosen there.
#include "net_menu.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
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
char address[NET_ADDRESS_CHARS + 1] = "127.0.0.1";
char joined[NET_ADDRESS_CHARS + 1];
int menu_port = NET_DEFAULT_PORT;

int char_index(char c)
{
    const char* at = strchr(address_chars, c);
    return at && c ? (int)(at - address_chars) : (int)strlen(address_chars) - 1;
}

void centred(int y, const char* text)
{
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(text), y, text);
}

void draw_entry(const char* text, int cursor)
{
    if (!screen || !font_white_on_black)
        return;
    SDL_FillRect(screen, nullptr, 0);
    centred(30, "JOIN A NETWORK GAME");
    centred(50, "THE HOST'S ADDRESS:");
    char shown[NET_ADDRESS_CHARS + 1];
    char mark[NET_ADDRESS_CHARS + 1];
    int n = (int)strlen(text);
    for (int k = 0; k < NET_ADDRESS_CHARS; k++) {
        shown[k] = k < n ? text[k] : ' ';
        mark[k] = k == cursor ? '^' : ' ';
    }
    shown[NET_ADDRESS_CHARS] = mark[NET_ADDRESS_CHARS] = '\0';
    centred(80, shown);
    centred(90, mark);
    centred(130, "UP, DOWN: CHANGE  LEFT, RIGHT: MOVE");
    centred(145, "RETURN: JOIN  ESCAPE: BACK");
    SDL_Flip(screen);
}

// The entry screen: 1 and the address when Return was let go, 0 on Escape.
int enter_address(char* out, int size)
{
    char text[NET_ADDRESS_CHARS + 1];
    snprintf(text, sizeof text, "%s", address);
    int cursor = 0;
    // Buttons held on arrival (the Return that chose JOIN) count only once
    // they are let go and pressed again.
    int was[PAD_BUTTONS];
    for (int b = 0; b < PAD_BUTTONS; b++)
        was[b] = 1;
    for (;;) {
        read_pad();
        if (pad_quit_requested())
            return 0;
        static const int moves[] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
        for (int b : moves) {
            int down = pad_button(b);
            if (down && !was[b])
                address_edit(text, &cursor, b);
            was[b] = down;
        }
        int back = pad_button(BUTTON_BACK);
        if (back && !was[BUTTON_BACK])
            return 0;
        was[BUTTON_BACK] = back;
        int select = pad_button(BUTTON_SELECT);
        if (!select && was[BUTTON_SELECT] == 2 && address_typed(text, out, size)) {
            snprintf(address, sizeof address, "%s", text);
            return 1;
        }
        was[BUTTON_SELECT] = select ? (was[BUTTON_SELECT] ? was[BUTTON_SELECT] : 2) : 0;
        draw_entry(text, cursor);
        clock_sleep_us(40000);
    }
}

void choose_host()
{
    wanted = WANT_HOST;
    build_main_menu();
}

void choose_join()
{
    if (enter_address(joined, sizeof joined))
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
    } else if (!net_lobby_screen()) {
        netplay_leave();
    }
    // The lobby took its time: the schedule starts again.
    resync_timer = 1;
    if (!netplay_active())
        menu_enter();
}
