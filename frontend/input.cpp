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
#include "session_hooks.h"
#include "prefs.h"
#include "title.h"

int resync_timer = 0;
int32_t help_button_was_down = 0;
int input_main_poll = 0;
int32_t keys_player = 0;
int32_t keys_slot = 0;

int32_t control_scheme[MAX_PLAYERS];
int32_t player_keys[MAX_PLAYERS][4];
int32_t player_alt_keys[MAX_PLAYERS][4];
const char* const key_names[7] = {"ACCELERATION", "ROTATE LEFT", "ROTATE RIGHT", "UP",
                                  "DOWN",         "LEFT",        "RIGHT"};
char keys_player_line[20];
char keys_key_line[20];
char keys_captured_lines[4][40];
const char keys_cancel_hint[] = "ESCAPE OR BACK: CANCEL";

// The blocking waits poll at this pace instead of spinning a core; a few
// milliseconds is far below what a hand on the pad can notice.
static const long wait_poll_us = 5000;

const int32_t desktop_default_keys[MAX_PLAYERS][4] = {
    {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT},
    {position_button(25), position_button(39), position_button(38), position_button(40)},  // W S A D
    {position_button(42), position_button(56), position_button(55), position_button(57)},  // G B V N
    {position_button(45), position_button(59), position_button(58), position_button(60)},  // K , M .
    {joy_direction_button(4, 0), joy_direction_button(4, 4), joy_direction_button(4, 2), joy_direction_button(4, 6)},
};
const int32_t desktop_default_alt_keys[MAX_PLAYERS][4] = {
    {-1, -1, -1, -1},
    {joy_direction_button(1, 0), joy_direction_button(1, 4), joy_direction_button(1, 2), joy_direction_button(1, 6)},
    {joy_direction_button(2, 0), joy_direction_button(2, 4), joy_direction_button(2, 2), joy_direction_button(2, 6)},
    {joy_direction_button(3, 0), joy_direction_button(3, 4), joy_direction_button(3, 2), joy_direction_button(3, 6)},
    {-1, -1, -1, -1},
};

void set_desktop_default_keys()
{
    memcpy(player_keys, desktop_default_keys, sizeof player_keys);
    memcpy(player_alt_keys, desktop_default_alt_keys, sizeof player_alt_keys);
}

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

    // A network game that ends meanwhile ends the pause: its message and
    // the menu are waiting.
    for (;;) {
        read_pad();
        if (!skip_button_down() || session_ended())
            break;
        clock_sleep_us(wait_poll_us);
    }
    for (;;) {
        if (session_ended())
            break;
        clock_sleep_us(wait_poll_us);
        read_pad();
        if (skip_button_down())
            break;
    }
}

// Direction code of the eight-way scheme from the four key states and the
// pad's fixed diagonal contacts; the earlier test wins.
static int eight_way_code(int (*down)(int), int u, int d, int l, int r)
{
    if ((l && u) || down(BUTTON_UP_LEFT))
        return 1;
    if ((r && u) || down(BUTTON_UP_RIGHT))
        return 2;
    if ((d && r) || down(BUTTON_DOWN_RIGHT))
        return 3;
    if ((d && l) || down(BUTTON_DOWN_LEFT))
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

void write_controls(int (*down)(int button))
{
    int n = world.player_count < MAX_PLAYERS ? world.player_count : MAX_PLAYERS;
    for (int i = 0; i < n; i++) {
        // A player being reborn is a creator for the moment: its record
        // waits until the player is back.
        if (world.objects[i].type != TYPE_PLAYER)
            continue;
        int u = down(player_keys[i][0]) | down(player_alt_keys[i][0]);
        int d = down(player_keys[i][1]) | down(player_alt_keys[i][1]);
        int l = down(player_keys[i][2]) | down(player_alt_keys[i][2]);
        int r = down(player_keys[i][3]) | down(player_alt_keys[i][3]);
        if (control_scheme[i] != 0) {
            world.controls[i].mode = 2;
            world.controls[i].buttons = (d ? 1 : 0) | (l ? 2 : 0) | (u ? 4 : 0);
        } else {
            world.controls[i].mode = 1;
            world.controls[i].buttons = eight_way_code(down, u, d, l, r);
        }
    }
}

// Set by a poll that went through play: the tick step that follows writes
// the players' controls from the buttons that poll left.
static int controls_due = 0;

void take_controls()
{
    if (controls_due)
        write_controls(pad_button);
    controls_due = 0;
}

void tick_step()
{
    take_controls();
    world_tick();
}

void poll_input()
{
    controls_due = 0;
    session_menu_poll();
    input_main_poll = 1;
    read_pad();
    input_main_poll = 0;
    session_after_poll();
    prefs_note_changes();

    // On the key-redefinition screen help and pause are keys being
    // refused, not acted on: a pause there would hide the screen.
    const int taking_keys = world.game_state == STATE_KEYS;
    int help = pad_button(BUTTON_HELP);
    if (help && !help_button_was_down && !taking_keys)
        help_overlay = help_overlay ? 0 : 1;
    help_button_was_down = help;

    pause_ended_this_poll = 0;
    // Losing the window's focus in play pauses as the pause button does;
    // elsewhere it changes nothing.
    int focus_lost = window_take_focus_loss();
    if ((pad_button(BUTTON_PAUSE) && !taking_keys) || (focus_lost && world.game_state == STATE_PLAYING)) {
        run_pause();
        pause_ended_this_poll = 1;
    }

    switch (world.game_state) {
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
        world.game_state = STATE_MENU;
        // Held on into the menu, the same press would quit the game.
        while (pad_button(BUTTON_BACK)) {
            clock_sleep_us(wait_poll_us);
            read_pad();
        }
    }
    controls_due = 1;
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

char keys_refused_line[41];

// The game's own buttons, which a key of a player's would also work:
// what each one is called in a refusal.
static const char* game_button_use(int b)
{
    switch (b) {
    case BUTTON_HELP: return "THE HELP KEY";
    case BUTTON_PAUSE: return "THE PAUSE KEY";
    case BUTTON_SELECT: return "THE ACTIVATE KEY";
    case BUTTON_VOLUME_UP: return "THE VOLUME UP KEY";
    case BUTTON_VOLUME_DOWN: return "THE VOLUME DOWN KEY";
    default: return nullptr;
    }
}

// Whether button b already steers another player (either of its rows),
// or this player in a slot taken earlier on this screen; what it is then.
static int key_in_use(int p, int b, char* what, int size)
{
    const int first_name = control_scheme[p] != 0 ? 0 : 3;
    for (int k = 0; k < keys_slot && k < 4; k++)
        if (player_keys[p][k] == b) {
            snprintf(what, (size_t)size, "ALREADY %s", key_names[first_name + k]);
            return 1;
        }
    // A key this player had before is its own to take again, even where
    // the start-up table gives it to others too.
    for (int k = 0; k < 4; k++)
        if (keys_old_row[k] == b || player_alt_keys[p][k] == b)
            return 0;
    for (int q = 0; q < MAX_PLAYERS; q++) {
        if (q == p)
            continue;
        const int q_first = control_scheme[q] != 0 ? 0 : 3;
        for (int k = 0; k < 4; k++)
            if (player_keys[q][k] == b || player_alt_keys[q][k] == b) {
                snprintf(what, (size_t)size, "PLAYER %d'S %s", q + 1, key_names[q_first + k]);
                return 1;
            }
    }
    return 0;
}

void start_key_redefinition()
{
    keys_player = (menu_selected - 2) / 2;
    keys_slot = 0;
    world.game_state = STATE_KEYS;
    const int p = keys_player_index();
    for (int k = 0; k < 4; k++)
        keys_old_row[k] = player_keys[p][k];
    // Whatever is held now (the activating press) is not a choice.
    for (int n = 0; n < ALL_BUTTONS; n++)
        keys_was_down[n] = (unsigned char)pad_button(n);
    keys_leaving = keys_cancelled = 0;
    keys_release_button = -1;
    keys_refused_line[0] = '\0';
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
    // One key press can be several buttons: a pad button, or a key both
    // by its place and by its layout's name. The pad's comes first, then
    // the place (the same key on every layout), then anything else.
    int pad_pressed = -1, position_pressed = -1, other_pressed = -1;
    static int fresh[8];
    int fresh_count = 0;
    for (int n = 0; n < ALL_BUTTONS; n++) {
        unsigned char down = (unsigned char)pad_button(n);
        if (down && !keys_was_down[n] && !pause_ended_this_poll) {
            int& slot = n < PAD_BUTTONS ? pad_pressed : n >= POSITION_BUTTON_BASE ? position_pressed : other_pressed;
            if (slot < 0)
                slot = n;
            if (fresh_count < 8)
                fresh[fresh_count++] = n;
        }
        keys_was_down[n] = down;
    }
    int pressed = pad_pressed >= 0 ? pad_pressed : position_pressed >= 0 ? position_pressed : other_pressed;
    if (pressed == BUTTON_BACK)
        pressed = -1;  // that is the cancel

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
    // Refused, and said so on the screen: a key that is one of the game's
    // buttons, or that steers someone already.
    char name[24], what[32] = "";
    pad_button_name(position_pressed >= 0 ? position_pressed : pressed, name, sizeof name);
    if (const char* use = game_button_use(pressed)) {
        snprintf(keys_refused_line, sizeof keys_refused_line, "%s CANNOT STEER", use);
        return;
    }
    for (int k = 0; k < fresh_count && !what[0]; k++)
        key_in_use(p, fresh[k], what, sizeof what);
    if (what[0]) {
        snprintf(keys_refused_line, sizeof keys_refused_line, "%s IS %s", name, what);
        return;
    }
    keys_refused_line[0] = '\0';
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
    world.game_state = STATE_MENU;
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
    const char* refused = keys_leaving ? "" : keys_refused_line;
    const char* lines[8] = {keys_player_line,        keys_key_line,           keys_captured_lines[0],
                            keys_captured_lines[1],  keys_captured_lines[2],  keys_captured_lines[3],
                            refused,                 keys_cancel_hint};
    const int ys[8] = {top, top + 10, top + 25, top + 35, top + 45, top + 55, top + 65, top + 75};
    for (int k = 0; k < 8; k++)
        if (lines[k][0])
            put_string(screen, font_white_on_black, screen_width / 2 - 4 * (int)strlen(lines[k]), ys[k], lines[k]);
}
