// pad.cpp -- the handheld's button pad on a desktop.
//
// A joystick with 19 or more buttons is taken to be the handheld's own
// pad and read button by button. A smaller gamepad drives the stick
// numbers from its hat and left stick and its face, shoulder, back and
// start buttons onto the game's buttons. The keyboard is or-ed in always.
// Keys outside the pad map and the second to fifth joysticks give the
// buttons from 19 up, so every player can have keys of their own.
#include "pad.h"

#include <SDL.h>
#include <signal.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "window.h"
#include "platform_seams.h"
#include "x11_probe.h"

static_assert(SDLK_LAST <= KEY_BUTTON_COUNT, "SDL key codes beyond the key buttons");

static SDL_Joystick* joystick = nullptr;
static SDL_Joystick* extra_joysticks[EXTRA_JOYSTICKS + 1];  // by SDL index; 0 unused
static int device_input = 1;
static unsigned char forced[ALL_BUTTONS];
static unsigned char device[ALL_BUTTONS];
static int quit_requested = 0;
static void (*update_hook)() = nullptr;
static void (*filter)(const unsigned char* local, unsigned char* seen) = nullptr;
static unsigned char local_buttons[ALL_BUTTONS];
static unsigned char seen_buttons[ALL_BUTTONS];
// Keys held, by scan code, as the window's key events tell.
static unsigned char position_down[POSITION_BUTTON_COUNT];
// What the keyboard layout prints on each key, by scan code; filled at
// start-up from the X server, else the US names below stand.
static char position_names[POSITION_BUTTON_COUNT][16];
static int position_names_ready = 0;
static volatile sig_atomic_t hangup_received = 0;
static int typing = 0;
static char typed[33];
static int typed_count = 0;

static void on_hangup(int)
{
    hangup_received = 1;
}

void pad_catch_signals()
{
    // Output to a pipe whose reader has gone must fail as a write error,
    // not end the game before it has shut down.
    signal(SIGPIPE, SIG_IGN);
    // SDL turns SIGINT and SIGTERM into a close request; a hang-up (the
    // terminal closed) is the same request.
    struct sigaction sa = {};
    sa.sa_handler = on_hangup;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
}

// Desktop keys and the button each one stands for.
struct KeyMap {
    SDLKey key;
    int button;
};

static const KeyMap key_map[] = {
    {SDLK_UP, BUTTON_UP},           {SDLK_DOWN, BUTTON_DOWN},
    {SDLK_LEFT, BUTTON_LEFT},       {SDLK_RIGHT, BUTTON_RIGHT},
    {SDLK_KP8, BUTTON_UP},          {SDLK_KP2, BUTTON_DOWN},
    {SDLK_KP4, BUTTON_LEFT},        {SDLK_KP6, BUTTON_RIGHT},
    {SDLK_HOME, BUTTON_UP_LEFT},    {SDLK_PAGEUP, BUTTON_UP_RIGHT},
    {SDLK_END, BUTTON_DOWN_LEFT},   {SDLK_PAGEDOWN, BUTTON_DOWN_RIGHT},
    {SDLK_KP7, BUTTON_UP_LEFT},     {SDLK_KP9, BUTTON_UP_RIGHT},
    {SDLK_KP1, BUTTON_DOWN_LEFT},   {SDLK_KP3, BUTTON_DOWN_RIGHT},
    {SDLK_RETURN, BUTTON_SELECT},   {SDLK_KP_ENTER, BUTTON_SELECT},
    {SDLK_SPACE, BUTTON_SELECT},    {SDLK_ESCAPE, BUTTON_BACK},
    {SDLK_TAB, BUTTON_START},       {SDLK_p, BUTTON_PAUSE},
    {SDLK_l, BUTTON_PAUSE},         {SDLK_h, BUTTON_HELP},
    {SDLK_r, BUTTON_HELP},          {SDLK_PLUS, BUTTON_VOLUME_UP},
    {SDLK_EQUALS, BUTTON_VOLUME_UP}, {SDLK_KP_PLUS, BUTTON_VOLUME_UP},
    {SDLK_MINUS, BUTTON_VOLUME_DOWN}, {SDLK_KP_MINUS, BUTTON_VOLUME_DOWN},
    {SDLK_BACKSPACE, BUTTON_A},
};

// Buttons of a typical desktop gamepad (A, B, X, Y, LB, RB, Back, Start).
static const int gamepad_map[] = {BUTTON_SELECT,      BUTTON_BACK,      BUTTON_START,
                                  BUTTON_HELP,        BUTTON_VOLUME_DOWN, BUTTON_VOLUME_UP,
                                  BUTTON_BACK,        BUTTON_PAUSE};

static const int stick_dead_zone = 16000;

static void open_extra_joysticks()
{
    int n = SDL_NumJoysticks();
    for (int j = 1; j <= EXTRA_JOYSTICKS && j < n; j++)
        extra_joysticks[j] = SDL_JoystickOpen(j);
}

static void close_extra_joysticks()
{
    for (int j = 1; j <= EXTRA_JOYSTICKS; j++) {
        if (extra_joysticks[j])
            SDL_JoystickClose(extra_joysticks[j]);
        extra_joysticks[j] = nullptr;
    }
}

// The US keyboard's names of the keys of the letter block, by X key code
// (the evdev code + 8), for when no X server says better.
static void fill_us_position_names()
{
    struct Row {
        int first;
        const char* keys;
    };
    static const Row rows[] = {{10, "1234567890-="}, {24, "QWERTYUIOP[]"}, {38, "ASDFGHJKL;'`"}, {51, "\\ZXCVBNM,./"}};
    for (int k = 0; k < POSITION_BUTTON_COUNT; k++)
        snprintf(position_names[k], sizeof position_names[k], "PLACE %d", k);
    for (const Row& r : rows)
        for (int i = 0; r.keys[i]; i++)
            snprintf(position_names[r.first + i], sizeof position_names[0], "%c", r.keys[i]);
    static const struct {
        int code;
        const char* name;
    } named[] = {{9, "ESCAPE"}, {22, "BACKSPACE"}, {23, "TAB"}, {36, "RETURN"}, {37, "LEFT CTRL"},
                 {50, "LEFT SHIFT"}, {62, "RIGHT SHIFT"}, {64, "LEFT ALT"}, {65, "SPACE"}, {66, "CAPS LOCK"},
                 {94, "<"}, {105, "RIGHT CTRL"}, {108, "RIGHT ALT"}, {110, "HOME"}, {111, "UP"}, {112, "PAGE UP"},
                 {113, "LEFT"}, {114, "RIGHT"}, {115, "END"}, {116, "DOWN"}, {117, "PAGE DOWN"}, {118, "INSERT"},
                 {119, "DELETE"}};
    for (const auto& n : named)
        snprintf(position_names[n.code], sizeof position_names[0], "%s", n.name);
}

static void load_position_names()
{
    if (position_names_ready)
        return;
    position_names_ready = 1;
    fill_us_position_names();
    // Only a game on an X display asks it; a test on the dummy driver keeps
    // the same names on every machine.
    char driver[16] = "";
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_VideoDriverName(driver, sizeof driver) && strcmp(driver, "x11") == 0)
        x11_key_names(position_names);
}

void pad_open()
{
    load_position_names();
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        return;
    joystick = SDL_JoystickOpen(0);
    open_extra_joysticks();
    SDL_JoystickEventState(SDL_IGNORE);
}

void pad_close()
{
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
    close_extra_joysticks();
}

// The eight stick contacts, numbered clockwise from up: 0 up, 7 up-right,
// 6 right, 5 down-right, 4 down, 3 down-left, 2 left, 1 up-left.
static void press_direction(unsigned char* out, int dx, int dy)
{
    static const int contact[3][3] = {
        {BUTTON_UP_LEFT, BUTTON_UP, BUTTON_UP_RIGHT},
        {BUTTON_LEFT, -1, BUTTON_RIGHT},
        {BUTTON_DOWN_LEFT, BUTTON_DOWN, BUTTON_DOWN_RIGHT},
    };
    int b = contact[dy + 1][dx + 1];
    if (b >= 0)
        out[b] = 1;
}

void pad_map_keys(const unsigned char* keys, unsigned char* out)
{
    for (const KeyMap& k : key_map)
        if (keys[k.key])
            out[k.button] = 1;
}

// The direction a gamepad points: the hat first, else the first stick
// beyond its dead zone; each of dx, dy is -1, 0 or 1.
static void gamepad_direction(const GamepadState& g, int* dx, int* dy)
{
    *dx = *dy = 0;
    if (g.hat & SDL_HAT_LEFT) *dx = -1;
    if (g.hat & SDL_HAT_RIGHT) *dx = 1;
    if (g.hat & SDL_HAT_UP) *dy = -1;
    if (g.hat & SDL_HAT_DOWN) *dy = 1;
    if (*dx == 0 && *dy == 0 && g.axes >= 2) {
        *dx = g.axis_x < -stick_dead_zone ? -1 : g.axis_x > stick_dead_zone ? 1 : 0;
        *dy = g.axis_y < -stick_dead_zone ? -1 : g.axis_y > stick_dead_zone ? 1 : 0;
    }
}

void pad_map_gamepad(const GamepadState& g, unsigned char* out)
{
    if (g.buttons >= PAD_BUTTONS) {
        for (int n = 0; n < PAD_BUTTONS; n++)
            out[n] |= g.down[n] ? 1 : 0;
        return;
    }
    int mapped = (int)(sizeof gamepad_map / sizeof gamepad_map[0]);
    for (int n = 0; n < g.buttons && n < mapped; n++)
        if (g.down[n])
            out[gamepad_map[n]] = 1;

    int dx, dy;
    gamepad_direction(g, &dx, &dy);
    if (dx != 0 || dy != 0)
        press_direction(out, dx, dy);
}

static GamepadState gamepad_state(SDL_Joystick* stick)
{
    GamepadState g = {};
    g.buttons = SDL_JoystickNumButtons(stick);
    for (int n = 0; n < g.buttons && n < JOY_BUTTONS_READ; n++)
        g.down[n] = SDL_JoystickGetButton(stick, n) ? 1 : 0;
    if (SDL_JoystickNumHats(stick) > 0)
        g.hat = SDL_JoystickGetHat(stick, 0);
    g.axes = SDL_JoystickNumAxes(stick);
    if (g.axes >= 2) {
        g.axis_x = SDL_JoystickGetAxis(stick, 0);
        g.axis_y = SDL_JoystickGetAxis(stick, 1);
    }
    return g;
}

static void read_gamepad() { pad_map_gamepad(gamepad_state(joystick), device); }

// --- Buttons from 19 up ------------------------------------------------

static int in_key_map(int key)
{
    for (const KeyMap& k : key_map)
        if (k.key == key)
            return 1;
    return 0;
}

void pad_map_extra_keys(const unsigned char* keys, unsigned char* out)
{
    for (int k = 0; k < SDLK_LAST; k++)
        if (keys[k] && !in_key_map(k))
            out[KEY_BUTTON_BASE + k] = 1;
}

void pad_map_positions(const unsigned char* down, unsigned char* out)
{
    for (int k = 0; k < POSITION_BUTTON_COUNT; k++)
        if (down[k])
            out[position_button(k)] = 1;
}

void pad_map_extra_joystick(const GamepadState& g, int j, unsigned char* out)
{
    if (j < 1 || j > EXTRA_JOYSTICKS)
        return;
    for (int n = 0; n < g.buttons && n < JOY_BUTTONS_READ; n++)
        if (g.down[n])
            out[joy_button(j, n)] = 1;

    int dx, dy;
    gamepad_direction(g, &dx, &dy);
    if (dx == 0 && dy == 0)
        return;
    // A player's key table names up, down, left and right only, so a
    // diagonal presses both of its neighbours as well as its own number.
    unsigned char contact[PAD_BUTTONS] = {};
    press_direction(contact, dx, dy);
    for (int d = 0; d < 8; d++)
        if (contact[d])
            out[joy_direction_button(j, d)] = 1;
    if (dx < 0) out[joy_direction_button(j, BUTTON_LEFT)] = 1;
    if (dx > 0) out[joy_direction_button(j, BUTTON_RIGHT)] = 1;
    if (dy < 0) out[joy_direction_button(j, BUTTON_UP)] = 1;
    if (dy > 0) out[joy_direction_button(j, BUTTON_DOWN)] = 1;
}

static void read_extra_devices(const unsigned char* keys)
{
    for (int j = 1; j <= EXTRA_JOYSTICKS; j++)
        if (extra_joysticks[j])
            pad_map_extra_joystick(gamepad_state(extra_joysticks[j]), j, device);
    if (keys)
        pad_map_extra_keys(keys, device);
}

void pad_button_name(int n, char* out, int size)
{
    static const char* const pad_names[PAD_BUTTONS] = {
        "UP", "UP-LEFT", "LEFT", "DOWN-LEFT", "DOWN", "DOWN-RIGHT", "RIGHT", "UP-RIGHT", "START",
        "BACK", "HELP", "PAUSE", "A", "SELECT", "X", "Y", "VOL+", "VOL-", "CLICK"};
    static const char* const direction_names[8] = {"UP",   "UP-LEFT",    "LEFT",  "DOWN-LEFT",
                                                   "DOWN", "DOWN-RIGHT", "RIGHT", "UP-RIGHT"};
    if (size <= 0)
        return;
    if (n >= 0 && n < PAD_BUTTONS) {
        snprintf(out, (size_t)size, "%s", pad_names[n]);
    } else if (n >= POSITION_BUTTON_BASE && n < ALL_BUTTONS) {
        load_position_names();
        snprintf(out, (size_t)size, "%s", position_names[n - POSITION_BUTTON_BASE]);
    } else if (n >= KEY_BUTTON_BASE + 33 && n <= KEY_BUTTON_BASE + 126) {
        // A printable key is its character (sdl12-compat calls ';' ");").
        snprintf(out, (size_t)size, "%c", (char)(n - KEY_BUTTON_BASE));
    } else if (n >= KEY_BUTTON_BASE && n < KEY_BUTTON_BASE + SDLK_LAST) {
        const char* name = SDL_GetKeyName((SDLKey)(n - KEY_BUTTON_BASE));
        if (name && *name && strcmp(name, "unknown key") != 0)
            snprintf(out, (size_t)size, "%s", name);
        else
            snprintf(out, (size_t)size, "KEY %d", n - KEY_BUTTON_BASE);
    } else if (n >= JOY_BUTTON_BASE && n < ALL_BUTTONS) {
        int j = (n - JOY_BUTTON_BASE) / JOY_BUTTON_BLOCK + 1;
        int k = (n - JOY_BUTTON_BASE) % JOY_BUTTON_BLOCK;
        if (k < JOY_FIRST_BUTTON)
            snprintf(out, (size_t)size, "PAD%d %s", j + 1, direction_names[k]);
        else
            snprintf(out, (size_t)size, "PAD%d B%d", j + 1, k - JOY_FIRST_BUTTON);
    } else {
        snprintf(out, (size_t)size, "NONE");
    }
    for (char* c = out; *c; c++)
        *c = (char)toupper((unsigned char)*c);
}

static void read_devices();

static void note_typed(int sym, int unicode)
{
    // The keypad, which steers, from KP0 to KP_EQUALS (SDL 1.2's 256 .. 272).
    if (sym >= (int)SDLK_KP0 && sym <= (int)SDLK_KP0 + 16)
        return;
    // The layout's character where SDL gives one, else the key's own
    // (SDL 1.2's key codes of printable keys are their ASCII).
    int c = unicode ? unicode : (sym < 128 ? sym : 0);
    if (c >= 0x21 && c <= 0x7e && typed_count < (int)sizeof typed - 1)
        typed[typed_count++] = (char)c;
}

void pad_type_text(const char* text)
{
    if (!typing)
        return;
    for (const char* c = text; *c && typed_count < (int)sizeof typed - 1; c++)
        typed[typed_count++] = *c;
}

void pad_typing(int on)
{
    typing = on;
    typed_count = 0;
#ifndef __EMSCRIPTEN__
    SDL_EnableUNICODE(on);
#endif
}

int pad_typed(char* out, int size)
{
    int n = typed_count < size - 1 ? typed_count : size - 1;
    if (n < 0)
        return 0;
    memcpy(out, typed, (size_t)n);
    out[n] = '\0';
    typed_count = 0;
    return n;
}

// The filter sees what the devices and the forced buttons give together.
static void run_filter()
{
    if (!filter)
        return;
    for (int n = 0; n < ALL_BUTTONS; n++)
        local_buttons[n] = (forced[n] | device[n]) ? 1 : 0;
    filter(local_buttons, seen_buttons);
}

void pad_update()
{
    if (update_hook)
        update_hook();
    if (hangup_received)
        quit_requested = 1;
    for (int n = 0; n < ALL_BUTTONS; n++)
        device[n] = 0;
    if (device_input)
        read_devices();
    run_filter();
}

static void read_devices()
{
    if (joystick) {
        SDL_JoystickUpdate();
        read_gamepad();
    }

    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        read_extra_devices(nullptr);
        return;
    }
    // Drain the window's events so the keyboard state is fresh; a close
    // request is kept for the front end to act on.
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT)
            quit_requested = 1;
        // Like the key buttons, positions are the keys the pad map leaves
        // alone (and never F11, the window's own).
        if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && ev.key.keysym.sym != SDLK_F11 &&
            !in_key_map(ev.key.keysym.sym))
            position_down[ev.key.keysym.scancode] = ev.type == SDL_KEYDOWN ? 1 : 0;
#ifdef __EMSCRIPTEN__
        if (ev.type == SDL_KEYDOWN && typing)
            note_typed((int)ev.key.keysym.sym, 0);  // the browser's key events carry no character
#else
        if (ev.type == SDL_KEYDOWN && typing)
            note_typed((int)ev.key.keysym.sym, ev.key.keysym.unicode);
#endif
        // Key releases never come to a window without the focus.
        if (ev.type == SDL_ACTIVEEVENT && (ev.active.state & SDL_APPINPUTFOCUS) && !ev.active.gain)
            memset(position_down, 0, sizeof position_down);
        window_event(ev);
    }
    const unsigned char* keys = window_keys(SDL_GetKeyState(nullptr));
    pad_map_keys(keys, device);
    read_extra_devices(keys);
    pad_map_positions(position_down, device);
}

int pad_button(int n)
{
    if (n < 0 || n >= ALL_BUTTONS)
        return 0;
    if (filter)
        return seen_buttons[n];
    return (forced[n] | device[n]) ? 1 : 0;
}

void pad_force(int n, int down)
{
    if (n >= 0 && n < ALL_BUTTONS)
        forced[n] = down ? 1 : 0;
}

int pad_quit_requested() { return quit_requested; }

int pad_quit_pending()
{
    if (quit_requested || hangup_received)
        return 1;
    if (!device_input || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    // SDL turns SIGINT and SIGTERM into a quit event; it stays queued for
    // the next pad_update to take.
    SDL_PumpEvents();
    SDL_Event ev;
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

void pad_release_all()
{
    for (int n = 0; n < ALL_BUTTONS; n++)
        forced[n] = device[n] = seen_buttons[n] = 0;
    memset(position_down, 0, sizeof position_down);
    quit_requested = 0;
    hangup_received = 0;
}

void pad_set_device_input(int enabled) { device_input = enabled; }
void pad_set_update_hook(void (*hook)()) { update_hook = hook; }

void pad_set_filter(void (*f)(const unsigned char* local, unsigned char* seen))
{
    filter = f;
    for (int n = 0; n < ALL_BUTTONS; n++)
        seen_buttons[n] = 0;
}

void pad_request_quit() { quit_requested = 1; }
