// input.cpp -- the button pad, polled once per tick: the help toggle, the
// pause, the hand-over to the menus, the return to the menu, and the
// control record of every player from its key table and control scheme.
// Also the control menu's key actions and the key-redefinition screen.
#include "input.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "../render/frame.h"
#include "../render/framebuffer.h"
#include "../sdl/SFont.h"
#include "../platform/pad.h"
#include "../platform/tick_clock.h"
#include "../platform/window.h"
#include "../world/world.h"
#include "menu.h"
#include "title.h"

int32_t help_button_was_down = 0;
int32_t keys_player = 0;
int32_t keys_slot = 0;

int32_t control_scheme[5];
int32_t player_keys[5][4];
const char* const key_names[7] = {"ACCELERATION", "ROTATE LEFT", "ROTATE RIGHT", "UP",
                                  "DOWN",         "LEFT",        "RIGHT"};
char keys_player_line[20];
char keys_key_line[20];

// The blocking waits poll at this pace instead of spinning a core; a few
// milliseconds is far below what a hand on the pad can notice.
static const long wait_poll_us = 5000;

void set_default_keys()
{
    static const int32_t defaults[4] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++)
            player_keys[p][k] = p < 2 ? defaults[k] : 0;
}

void read_pad()
{
    pad_update();
    if (pad_quit_requested())
        quit_game();
}

int skip_button_down()
{
    for (int b : skip_buttons)
        if (pad_button(b))
            return 1;
    return 0;
}

// Modal: nothing else runs until every pause button has been let go and
// one of them is pressed again. The window keeps being pumped meanwhile.
static void run_pause()
{
    if (screen && font_white_on_black) {
        const int x = screen_width / 2 - 20, y = screen_height / 2 - 4;
        put_string(screen, font_white_on_black, x, y, "PAUSE");
        // Show just the label over the frame already on display; a flip
        // would put up whatever the back buffer holds.
        SDL_UpdateRect(screen, x, y, 6 * 8, font_white_on_black->surface->h);
    }
    resync_timer = 1;

    for (;;) {
        read_pad();
        if (!skip_button_down())
            break;
        clock_sleep_us(wait_poll_us);
    }
    for (;;) {
        clock_sleep_us(wait_poll_us);
        read_pad();
        if (skip_button_down())
            break;
    }
}

// Direction code of the eight-way scheme from the four key states and the
// pad's fixed diagonal contacts; the earlier test wins.
static int eight_way_code(int u, int d, int l, int r)
{
    if ((l && u) || pad_button(BUTTON_UP_LEFT))
        return 1;
    if ((r && u) || pad_button(BUTTON_UP_RIGHT))
        return 2;
    if ((d && r) || pad_button(BUTTON_DOWN_RIGHT))
        return 3;
    if ((d && l) || pad_button(BUTTON_DOWN_LEFT))
        return 4;
    if (l)
        return 5;
    if (r)
        return 6;
    if (u)
        return 7;
    if (d)
        return 8;
    return 0;
}

static void write_controls()
{
    int n = player_count < MAX_PLAYERS ? player_count : MAX_PLAYERS;
    for (int i = 0; i < n; i++) {
        // A player being reborn is a creator for the moment: its record
        // waits until the player is back.
        if (objects[i].type != TYPE_PLAYER)
            continue;
        int u = pad_button(player_keys[i][0]);
        int d = pad_button(player_keys[i][1]);
        int l = pad_button(player_keys[i][2]);
        int r = pad_button(player_keys[i][3]);
        if (control_scheme[i] != 0) {
            controls[i].mode = 2;
            controls[i].buttons = (d ? 1 : 0) | (l ? 2 : 0) | (u ? 4 : 0);
        } else {
            controls[i].mode = 1;
            controls[i].buttons = eight_way_code(u, d, l, r);
        }
    }
}

void poll_input()
{
    read_pad();

    int help = pad_button(BUTTON_HELP);
    if (help && !help_button_was_down)
        help_overlay = help_overlay ? 0 : 1;
    help_button_was_down = help;

    // Losing the window's focus in play pauses as the pause button does;
    // elsewhere it changes nothing.
    int focus_lost = window_take_focus_loss();
    if (pad_button(BUTTON_PAUSE) || (focus_lost && game_state == STATE_PLAYING))
        run_pause();

    switch (game_state) {
    case STATE_KEYS:
        end_key_redefinition();
        return;
    case STATE_MENU:
        menu_input();
        return;
    case STATE_PLAYING:
        break;
    default:
        return;
    }

    if (pad_button(BUTTON_BACK)) {
        game_state = STATE_MENU;
        // Held on into the menu, the same press would quit the game.
        while (pad_button(BUTTON_BACK)) {
            clock_sleep_us(wait_poll_us);
            read_pad();
        }
    }
    write_controls();
}

void toggle_control_scheme()
{
    int p = (menu_selected - 1) / 2;
    if (p >= 0 && p < MAX_PLAYERS) {
        if (control_scheme[p] == 0)
            control_scheme[p] = 1;
        else if (control_scheme[p] == 1)
            control_scheme[p] = 0;
    }
    build_control_menu();
}

void start_key_redefinition()
{
    keys_player = (menu_selected - 2) / 2;
    keys_slot = 0;
    game_state = STATE_KEYS;
}

// No button is captured: the key screen stands for one frame and the key
// tables keep their start-up values.
void end_key_redefinition()
{
    build_control_menu();
    game_state = STATE_MENU;
}

void keys_screen_draw(int draw)
{
    if (!draw)
        return;
    menu_item_count = 2;

    int p = keys_player >= 0 && keys_player < MAX_PLAYERS ? keys_player : 0;
    int slot = keys_slot >= 0 && keys_slot < 4 ? keys_slot : 0;
    int name = control_scheme[p] != 0 ? slot : 3 + slot;
    if (name > 6)
        name = 6;

    snprintf(keys_player_line, sizeof keys_player_line, "PLAYER:%i", keys_player + 1);
    snprintf(keys_key_line, sizeof keys_key_line, "KEY:%s", key_names[name]);
    if (!screen || !font_white_on_black)
        return;
    const int top = screen_height / 2 - 5 * menu_item_count + 20;
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(keys_player_line), top,
               keys_player_line);
    put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(keys_key_line), top + 10,
               keys_key_line);
}
