// input.cpp -- the button pad, polled once per tick: the help toggle, the
// pause, the hand-over to the menus, the return to the menu, and the
// control record of every player from its key table and control scheme.
// Also the control menu's key actions, the capture of new keys and the
// key-redefinition screen.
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
#include "keys_file.h"
#include "menu.h"
#include "prefs.h"
#include "title.h"

int32_t help_button_was_down = 0;
int32_t keys_player = 0;
int32_t keys_slot = 0;

int32_t control_scheme[5];
int32_t player_keys[5][4];
int32_t player_alt_keys[5][4];
const char* const key_names[7] = {"ACCELERATION", "ROTATE LEFT", "ROTATE RIGHT", "UP",
                                  "DOWN",         "LEFT",        "RIGHT"};
char keys_player_line[20];
char keys_key_line[20];
char keys_captured_lines[4][40];
const char keys_cancel_hint[] = "ESCAPE OR BACK: CANCEL";

// The blocking waits poll at this pace instead of spinning a core; a few
// milliseconds is far below what a hand on the pad can notice.
static const long wait_poll_us = 5000;

void set_default_keys()
{
    static const int32_t defaults[4] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++)
            player_keys[p][k] = p < 2 ? defaults[k] : 0;
    for (int p = 0; p < MAX_PLAYERS; p++)
        for (int k = 0; k < 4; k++)
            player_alt_keys[p][k] = -1;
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

// Set by a poll that ran the pause: the button that ended it is no new key.
static int pause_ended_this_poll = 0;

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
        int u = pad_button(player_keys[i][0]) | pad_button(player_alt_keys[i][0]);
        int d = pad_button(player_keys[i][1]) | pad_button(player_alt_keys[i][1]);
        int l = pad_button(player_keys[i][2]) | pad_button(player_alt_keys[i][2]);
        int r = pad_button(player_keys[i][3]) | pad_button(player_alt_keys[i][3]);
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
    prefs_note_changes();

    int help = pad_button(BUTTON_HELP);
    if (help && !help_button_was_down)
        help_overlay = help_overlay ? 0 : 1;
    help_button_was_down = help;

    pause_ended_this_poll = 0;
    // Losing the window's focus in play pauses as the pause button does;
    // elsewhere it changes nothing.
    int focus_lost = window_take_focus_loss();
    if (pad_button(BUTTON_PAUSE) || (focus_lost && game_state == STATE_PLAYING)) {
        run_pause();
        pause_ended_this_poll = 1;
    }

    switch (game_state) {
    case STATE_KEYS:
        key_redefinition_input();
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

// --- Key redefinition ----------------------------------------------------

static unsigned char keys_was_down[ALL_BUTTONS];  // at the previous poll
static int32_t keys_old_row[4];
static int keys_leaving = 0;        // 1 once the row is done or cancelled
static int keys_cancelled = 0;
static int keys_release_button = -1;  // the screen stays until it is let go

static int keys_player_index()
{
    return keys_player >= 0 && keys_player < MAX_PLAYERS ? keys_player : 0;
}

static int keys_slot_count(int p) { return control_scheme[p] != 0 ? 3 : 4; }

// Back cancels; help and pause act in every state, so a key on them would
// steer and toggle at once.
static int capturable(int b) { return b != BUTTON_BACK && b != BUTTON_HELP && b != BUTTON_PAUSE; }

void start_key_redefinition()
{
    keys_player = (menu_selected - 2) / 2;
    keys_slot = 0;
    game_state = STATE_KEYS;
    const int p = keys_player_index();
    for (int k = 0; k < 4; k++)
        keys_old_row[k] = player_keys[p][k];
    // Whatever is held now (the activating press) is not a choice.
    for (int n = 0; n < ALL_BUTTONS; n++)
        keys_was_down[n] = (unsigned char)pad_button(n);
    keys_leaving = keys_cancelled = 0;
    keys_release_button = -1;
}

void key_redefinition_input()
{
    const int p = keys_player_index();
    if (keys_leaving) {
        // Held on into the menu, the last key or back would act there.
        if (keys_release_button >= 0 && pad_button(keys_release_button))
            return;
        if (!keys_cancelled)
            save_keys();
        end_key_redefinition();
        return;
    }

    const int cancel = pad_button(BUTTON_BACK) && !keys_was_down[BUTTON_BACK] && !pause_ended_this_poll;
    int pressed = -1;  // the lowest newly pressed button
    for (int n = 0; n < ALL_BUTTONS; n++) {
        unsigned char down = (unsigned char)pad_button(n);
        if (down && !keys_was_down[n] && pressed < 0 && capturable(n) && !pause_ended_this_poll)
            pressed = n;
        keys_was_down[n] = down;
    }

    if (cancel) {
        for (int k = 0; k < 4; k++)
            player_keys[p][k] = keys_old_row[k];
        keys_leaving = keys_cancelled = 1;
        keys_release_button = BUTTON_BACK;
        return;
    }
    if (pressed < 0)
        return;
    const int count = keys_slot_count(p);
    if (keys_slot < 0 || keys_slot >= count)
        keys_slot = 0;
    player_keys[p][keys_slot] = pressed;
    keys_slot++;
    if (keys_slot >= count) {
        keys_leaving = 1;
        keys_release_button = pressed;
    }
}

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

    const int p = keys_player_index();
    const int count = keys_slot_count(p);
    const int first_name = control_scheme[p] != 0 ? 0 : 3;
    int slot = keys_slot >= 0 && keys_slot < 4 ? keys_slot : 0;

    snprintf(keys_player_line, sizeof keys_player_line, "PLAYER:%i", keys_player + 1);
    if (keys_leaving)
        snprintf(keys_key_line, sizeof keys_key_line, "%s", keys_cancelled ? "CANCELLED" : "KEYS SET");
    else
        snprintf(keys_key_line, sizeof keys_key_line, "KEY:%s", key_names[first_name + (slot < count ? slot : 0)]);
    // The keys taken so far, so the player sees each press arrive.
    const int shown = keys_leaving && keys_cancelled ? 0 : keys_slot < count ? keys_slot : count;
    for (int k = 0; k < 4; k++) {
        keys_captured_lines[k][0] = '\0';
        if (k >= shown)
            continue;
        char name[24];
        pad_button_name(player_keys[p][k], name, sizeof name);
        snprintf(keys_captured_lines[k], sizeof keys_captured_lines[k], "%s:%s", key_names[first_name + k], name);
    }
    if (!screen || !font_white_on_black)
        return;
    const int top = screen_height / 2 - 5 * menu_item_count + 20;
    const char* lines[7] = {keys_player_line, keys_key_line, keys_captured_lines[0], keys_captured_lines[1],
                            keys_captured_lines[2], keys_captured_lines[3], keys_cancel_hint};
    const int ys[7] = {top, top + 10, top + 25, top + 35, top + 45, top + 55, top + 75};
    for (int k = 0; k < 7; k++)
        if (lines[k][0])
            put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(lines[k]), ys[k], lines[k]);
}
