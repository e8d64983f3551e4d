// pad.cpp -- the handheld's button pad on a desktop.
//
// A joystick with 19 or more buttons is taken to be the handheld's own
// pad and read button by button. A smaller gamepad drives the stick
// numbers from its hat and left stick and its face, shoulder, back and
// start buttons onto the game's buttons. The keyboard is or-ed in always.
#include "pad.h"

#include <SDL.h>

#include "window.h"

static SDL_Joystick* joystick = nullptr;
static int device_input = 1;
static unsigned char forced[PAD_BUTTONS];
static unsigned char device[PAD_BUTTONS];
static int quit_requested = 0;
static void (*update_hook)() = nullptr;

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

void pad_open()
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        return;
    joystick = SDL_JoystickOpen(0);
    SDL_JoystickEventState(SDL_IGNORE);
}

void pad_close()
{
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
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

    int dx = 0, dy = 0;
    if (g.hat & SDL_HAT_LEFT) dx = -1;
    if (g.hat & SDL_HAT_RIGHT) dx = 1;
    if (g.hat & SDL_HAT_UP) dy = -1;
    if (g.hat & SDL_HAT_DOWN) dy = 1;
    if (dx == 0 && dy == 0 && g.axes >= 2) {
        dx = g.axis_x < -stick_dead_zone ? -1 : g.axis_x > stick_dead_zone ? 1 : 0;
        dy = g.axis_y < -stick_dead_zone ? -1 : g.axis_y > stick_dead_zone ? 1 : 0;
    }
    if (dx != 0 || dy != 0)
        press_direction(out, dx, dy);
}

static void read_gamepad()
{
    GamepadState g = {};
    g.buttons = SDL_JoystickNumButtons(joystick);
    for (int n = 0; n < g.buttons && n < PAD_BUTTONS; n++)
        g.down[n] = SDL_JoystickGetButton(joystick, n) ? 1 : 0;
    if (SDL_JoystickNumHats(joystick) > 0)
        g.hat = SDL_JoystickGetHat(joystick, 0);
    g.axes = SDL_JoystickNumAxes(joystick);
    if (g.axes >= 2) {
        g.axis_x = SDL_JoystickGetAxis(joystick, 0);
        g.axis_y = SDL_JoystickGetAxis(joystick, 1);
    }
    pad_map_gamepad(g, device);
}

void pad_update()
{
    if (update_hook)
        update_hook();
    for (int n = 0; n < PAD_BUTTONS; n++)
        device[n] = 0;
    if (!device_input)
        return;

    if (joystick) {
        SDL_JoystickUpdate();
        read_gamepad();
    }

    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    // Drain the window's events so the keyboard state is fresh; a close
    // request is kept for the front end to act on.
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT)
            quit_requested = 1;
        window_event(ev);
    }
    pad_map_keys(window_keys(SDL_GetKeyState(nullptr)), device);
}

int pad_button(int n)
{
    if (n < 0 || n >= PAD_BUTTONS)
        return 0;
    return (forced[n] | device[n]) ? 1 : 0;
}

void pad_force(int n, int down)
{
    if (n >= 0 && n < PAD_BUTTONS)
        forced[n] = down ? 1 : 0;
}

int pad_quit_requested() { return quit_requested; }

void pad_release_all()
{
    for (int n = 0; n < PAD_BUTTONS; n++)
        forced[n] = device[n] = 0;
    quit_requested = 0;
}

void pad_set_device_input(int enabled) { device_input = enabled; }
void pad_set_update_hook(void (*hook)()) { update_hook = hook; }
