// net_lobby.cpp -- the lobby screen: the players and their addresses, the
// round trip and input delay, Return to start (host), Escape to leave.
#include "net_lobby.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "../platform/buttons.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../render/framebuffer.h"
#include "../sdl/SFont.h"
#include "../world/world_state.h"
#include "../frontend/input.h"
#include "netplay.h"

static void centred(int y, const char* text)
{
    put_string(screen, font_white_on_black, 160 - 4 * (int)strlen(text), y, text);
}

static void draw_lobby()
{
    if (!screen || !font_white_on_black)
        return;
    SDL_FillRect(screen, nullptr, 0);
    centred(20, netplay_is_host() ? "NETWORK GAME: HOSTING" : "NETWORK GAME: JOINED");
    char lines[MAX_PLAYERS][40];
    int n = netplay_lobby_lines(lines, 5);
    for (int k = 0; k < n; k++)
        centred(50 + 12 * k, lines[k]);
    char info[48];
    if (netplay_is_host()) {
        snprintf(info, sizeof info, "ROUND TRIP %d MS  INPUT DELAY %d", netplay_lobby_rtt_ms(),
                 netplay_lobby_delay());
        centred(130, info);
        centred(160, n > 1 ? "RETURN: START THE GAME" : "WAITING FOR PLAYERS");
    } else {
        centred(160, "WAITING FOR THE HOST");
    }
    centred(175, "ESCAPE: LEAVE");
    SDL_Flip(screen);
}

int net_lobby_screen()
{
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
        if (state == LOBBY_STARTED)
            return 1;
        if (state == LOBBY_FAILED)
            return 0;
        draw_lobby();
        clock_sleep_us(40000);
    }
}
