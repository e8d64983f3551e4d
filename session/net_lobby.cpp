// net_lobby.cpp -- the lobby screen: the players and their addresses, the
// round trip and input delay, Return to start (host), Escape to leave.
#include "net_lobby.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/net.h"
#include "../platform/net_local.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../render/framebuffer.h"
#include "../sdl/SFont.h"
#include "../world/world_state.h"
#include "../frontend/input.h"
#include "netplay.h"

static const int LOBBY_FRAME_MS = 40;

static void centred(int y, const char* text)
{
    put_string(screen, font_white_on_black, 160 - 4 * (int)strlen(text), y, text);
}

// Where guests reach this host: the machine's addresses (read once per
// lobby, as the interface list does not change under a waiting host).
static char own[NET_MAX_OWN_ADDRESSES][NET_IP_TEXT];
static int own_count = 0;

// Where a browser joins this host, or why it cannot: the reason in two
// lines of the screen's width.
static void draw_browser_link()
{
    char text[200];
    if (net_web_link(text, sizeof text)) {
        centred(195, "BROWSERS JOIN AT");
        centred(207, text);
        return;
    }
    net_web_offered(text, sizeof text);
    centred(195, "NO BROWSER LINK:");
    for (int line = 0; line < 2 && strlen(text) > (size_t)(40 * line); line++) {
        char part[41];
        const size_t n = strnlen(text + 40 * line, 40);
        memcpy(part, text + 40 * line, n);
        part[n] = '\0';
        centred(207 + 12 * line, part);
    }
}

static void draw_lobby()
{
    if (!screen || !font_white_on_black)
        return;
    SDL_FillRect(screen, nullptr, 0);
    char lines[MAX_PLAYERS][40];
    int n = netplay_lobby_lines(lines, 5);
    // A guest is in once the host has sent it the lobby; until then it
    // only knocks (and may hear nothing: no one hosting there).
    centred(20, netplay_is_host() ? "NETWORK GAME: HOSTING"
                : n > 0           ? "NETWORK GAME: JOINED"
                                  : "NETWORK GAME: CONNECTING");
    // In columns: the player, the machine's name, where it is, the trip.
    const int x = 160 - 4 * 39;
    put_string(screen, font_white_on_black, x, 38, "P NAME        ADDRESS         TRIP");
    for (int k = 0; k < n; k++)
        put_string(screen, font_white_on_black, x, 50 + 12 * k, lines[k]);
    // Who left, in the lobby too.
    if (netplay_message()[0])
        centred(100, netplay_message());
    char info[64];
    if (netplay_is_host()) {
        // Two addresses fit; IPv4 come first, which guests type.
        snprintf(info, sizeof info, "JOIN AT PORT %d ON", netplay_port());
        centred(112, own_count ? info : "JOIN AT THIS MACHINE'S ADDRESS");
        for (int k = 0; k < own_count && k < 2; k++)
            centred(122 + 10 * k, own[k]);
        if (netplay_lobby_window())
            snprintf(info, sizeof info, "ROUND TRIP %d MS  ROLLBACK %d", netplay_lobby_rtt_ms(),
                     netplay_lobby_window());
        else
            snprintf(info, sizeof info, "ROUND TRIP %d MS  INPUT DELAY %d", netplay_lobby_rtt_ms(),
                     netplay_lobby_delay());
        centred(146, info);
        centred(160, n > 1 ? "RETURN: START THE GAME" : "WAITING FOR PLAYERS");
        draw_browser_link();
    } else {
        centred(160, n > 0 ? "WAITING FOR THE HOST" : "WAITING FOR AN ANSWER");
    }
    centred(175, "ESCAPE: LEAVE");
    SDL_Flip(screen);
}

int net_lobby_screen()
{
    own_count = netplay_is_host() ? net_own_addresses(own, NET_MAX_OWN_ADDRESSES) : 0;
    if (netplay_is_host()) {
        // For scripts that host on any free port (--host 0), as the simulator says it.
        printf("net host: port %d\n", netplay_port());
        fflush(stdout);
    }
    int select_was_down = 1, back_was_down = 1;
    for (;;) {
        read_pad();
        int select = pad_button(BUTTON_SELECT);
        int back = pad_button(BUTTON_BACK);
        // Start on the release, as the menu activates.
        int start = !select && select_was_down == 2;
        select_was_down = select ? (select_was_down == 1 ? 1 : 2) : 0;
        if (back && !back_was_down) {
            netplay_leave();
            return 0;
        }
        back_was_down = back;
        int state = netplay_lobby_pass(start);
        // Between two frames the network is serviced every millisecond: a
        // ping waits for no frame, so the round trip measured is the
        // network's, not the drawing's.
        uint32_t next_frame = net_now_ms() + LOBBY_FRAME_MS;
        while (state == LOBBY_WAITING && (int32_t)(next_frame - net_now_ms()) > 0) {
            net_sleep_ms(1);
            state = netplay_lobby_pass(0);
        }
        if (state == LOBBY_STARTED) {
            // For scripts and players alike: the game is on, and how.
            char started[80];
            netplay_started_text(started, sizeof started);
            printf("net started: %s\n", started);
            fflush(stdout);
            return 1;
        }
        if (state == LOBBY_FAILED)
            return 0;
        draw_lobby();
    }
}
