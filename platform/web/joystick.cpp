// joystick.cpp -- gamepads through the browser's Gamepad API, as the pad
// reads joysticks: a browser names a gamepad only once a button of it is
// pressed, so the game's joysticks 0 to 4 are slots that take the first
// to fifth gamepad whenever it appears, and let it go when it is
// unplugged. A gamepad SDL2 knows the layout of (every "standard" browser
// gamepad) is read through SDL2's game controller and shown to the pad in
// the desktop order the README documents: buttons A, B, X, Y, LB, RB,
// Back, Start, Guide, left and right stick; the d-pad as hat 0; axes left
// x, left y, left trigger, right x, right y, right trigger. Others are
// read raw.
//
// The page's touch controls are laid over slots 0 and 1: a stick and the
// buttons A, B, Y and Start of a gamepad. Slot 0 is the pad's own buttons
// (player 1 and the menus): with no gamepad there, the controls are the
// handheld's pad itself, 19 buttons, where a diagonal of the stick also
// presses its two neighbours, so the rotation scheme accelerates and
// turns at once as it does with two keys. With a gamepad in the slot, and
// in slot 1 (the second player, whose diagonals press their neighbours
// anyway), they are or-ed in as its hat and buttons.
#define TUMBIX_SDL12_IMPL
#include <SDL.h>

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "../buttons.h"

namespace {

constexpr int SLOTS = 5;

struct Slot {
    SDL_GameController* controller;
    SDL_Joystick* raw;
    SDL_JoystickID id;
    // A browser shows a gamepad first when one of its buttons is pressed,
    // and SDL2 takes the buttons down at that moment as its starting state:
    // it reports only changes, so that first press would never be seen.
    // Those buttons (by the browser's "standard" index) count as down
    // until the browser shows them released.
    int browser;  // the browser's index of the gamepad, -1 unknown
    unsigned held;
};
Slot slots[SLOTS];

const SDL_GameControllerButton desktop_buttons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,         SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_GUIDE,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr int DESKTOP_BUTTONS = sizeof desktop_buttons / sizeof desktop_buttons[0];
const SDL_GameControllerAxis desktop_axes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};
constexpr int DESKTOP_AXES = sizeof desktop_axes / sizeof desktop_axes[0];

// What the page's touch controls hold down, per slot: SDL_HAT_* bits and
// one bit per desktop button (bit 0 A). used stays set from the first
// touch on, so the pad sees the same gamepad from then on.
constexpr int TOUCH_PADS = 2;
struct Touch {
    bool used;
    Uint8 hat;
    int buttons;
};
Touch touch[TOUCH_PADS];

Slot* slot_of(SDL_Joystick* j)
{
    Slot* s = (Slot*)j;
    return s >= slots && s < slots + SLOTS ? s : nullptr;
}

// The browser's "standard" layout index of a game controller button.
int standard_index(SDL_GameControllerButton b)
{
    static const struct {
        SDL_GameControllerButton button;
        int index;
    } layout[] = {
        {SDL_CONTROLLER_BUTTON_A, 0},          {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},          {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_BACK, 8},       {SDL_CONTROLLER_BUTTON_START, 9},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 10}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 11},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 12},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 13},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 14}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 15},
        {SDL_CONTROLLER_BUTTON_GUIDE, 16},
    };
    for (const auto& l : layout)
        if (l.button == b)
            return l.index;
    return -1;
}

// The browser's index of SDL's device d: the k-th browser gamepad of its
// name for the k-th such device; when SDL has tidied the name, the d-th
// gamepad connected (both keep the order the gamepads appeared in).
int browser_index(int d)
{
    const char* name = SDL_JoystickNameForIndex(d);
    if (!name)
        return -1;
    int fallback = -1, nth = d;
    int n = emscripten_get_num_gamepads();
    for (int i = 0; i < n && fallback < 0; i++) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected && nth-- == 0)
            fallback = i;
    }
    int same = 0;
    for (int e = 0; e < d; e++) {
        const char* other = SDL_JoystickNameForIndex(e);
        if (other && strcmp(other, name) == 0)
            same++;
    }
    for (int i = 0; i < n; i++) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected &&
            strcmp(g.id, name) == 0 && same-- == 0)
            return i;
    }
    return fallback;
}

bool browser_pressed(int browser, int index)
{
    EmscriptenGamepadEvent g;
    return browser >= 0 && index >= 0 && index < 64 &&
           emscripten_get_gamepad_status(browser, &g) == EMSCRIPTEN_RESULT_SUCCESS &&
           index < g.numButtons && g.digitalButton[index];
}

Uint8 controller_button(Slot* s, SDL_GameControllerButton b)
{
    if (SDL_GameControllerGetButton(s->controller, b))
        return 1;
    int k = standard_index(b);
    if (k < 0 || !(s->held >> k & 1))
        return 0;
    if (browser_pressed(s->browser, k))
        return 1;
    s->held &= ~(1u << k);
    return 0;
}

bool taken(SDL_JoystickID id)
{
    for (const Slot& s : slots)
        if (s.raw && s.id == id)
            return true;
    return false;
}

// Lets go of unplugged gamepads and gives empty slots the gamepads not
// yet in a slot, in the browser's order.
void bind_slots()
{
    for (Slot& s : slots)
        if (s.raw && !SDL_JoystickGetAttached(s.raw)) {
            if (s.controller)
                SDL_GameControllerClose(s.controller);
            else
                SDL_JoystickClose(s.raw);
            s = Slot{};
        }
    int n = SDL_NumJoysticks();
    for (int d = 0; d < n; d++) {
        if (taken(SDL_JoystickGetDeviceInstanceID(d)))
            continue;
        Slot* free_slot = nullptr;
        for (Slot& s : slots)
            if (!s.raw) {
                free_slot = &s;
                break;
            }
        if (!free_slot)
            return;
        if (SDL_IsGameController(d)) {
            free_slot->controller = SDL_GameControllerOpen(d);
            free_slot->raw = free_slot->controller ? SDL_GameControllerGetJoystick(free_slot->controller)
                                                   : nullptr;
            free_slot->browser = browser_index(d);
            free_slot->held = 0;
            for (int k = 0; k <= 16; k++)
                if (browser_pressed(free_slot->browser, k))
                    free_slot->held |= 1u << k;
        } else {
            free_slot->raw = SDL_JoystickOpen(d);
        }
        if (free_slot->raw)
            free_slot->id = SDL_JoystickInstanceID(free_slot->raw);
        else
            *free_slot = Slot{};
    }
}

const Touch* touch_of(const Slot* s)
{
    int n = (int)(s - slots);
    return n < TOUCH_PADS && touch[n].used ? &touch[n] : nullptr;
}

// Slot 0 read as the handheld's pad: the touch controls alone.
bool touch_is_pad(const Slot* s)
{
    return s == &slots[0] && !s->raw && touch[0].used;
}

// Button n of the handheld's pad as the touch controls hold it.
Uint8 touch_pad_button(int n)
{
    const Touch& t = touch[0];
    int dx = (t.hat & SDL_HAT_RIGHT) ? 1 : (t.hat & SDL_HAT_LEFT) ? -1 : 0;
    int dy = (t.hat & SDL_HAT_DOWN) ? 1 : (t.hat & SDL_HAT_UP) ? -1 : 0;
    static const int contact[3][3] = {
        {BUTTON_UP_LEFT, BUTTON_UP, BUTTON_UP_RIGHT},
        {BUTTON_LEFT, -1, BUTTON_RIGHT},
        {BUTTON_DOWN_LEFT, BUTTON_DOWN, BUTTON_DOWN_RIGHT},
    };
    if (n == contact[dy + 1][dx + 1] || (dx && n == contact[1][dx + 1]) || (dy && n == contact[dy + 1][1]))
        return 1;
    // The gamepad's A, B, Y and Start, as the pad maps a gamepad's.
    static const struct {
        int bit, button;
    } buttons[] = {{0, BUTTON_SELECT}, {1, BUTTON_BACK}, {3, BUTTON_HELP}, {7, BUTTON_PAUSE}};
    for (const auto& b : buttons)
        if (n == b.button && (t.buttons >> b.bit & 1))
            return 1;
    return 0;
}

}  // namespace

// The page's touch controls for pad 0 or 1, as they are now.
extern "C" EMSCRIPTEN_KEEPALIVE void tumbix_web_touch(int pad, int hat, int buttons)
{
    if (pad < 0 || pad >= TOUCH_PADS)
        return;
    touch[pad] = Touch{true, (Uint8)hat, buttons};
}

int sdl12_NumJoysticks() { return SLOTS; }

SDL_Joystick* sdl12_JoystickOpen(int index)
{
    if (index < 0 || index >= SLOTS)
        return nullptr;
    bind_slots();
    return (SDL_Joystick*)&slots[index];
}

void sdl12_JoystickClose(SDL_Joystick*) {}

void sdl12_JoystickUpdate()
{
    SDL_GameControllerUpdate();
    bind_slots();
}

int sdl12_JoystickNumButtons(SDL_Joystick* j)
{
    Slot* s = slot_of(j);
    if (!s)
        return 0;
    if (touch_is_pad(s))
        return PAD_BUTTONS;
    int n = !s->raw ? 0 : s->controller ? DESKTOP_BUTTONS : SDL_JoystickNumButtons(s->raw);
    return touch_of(s) && n < DESKTOP_BUTTONS ? DESKTOP_BUTTONS : n;
}

Uint8 sdl12_JoystickGetButton(SDL_Joystick* j, int n)
{
    Slot* s = slot_of(j);
    if (!s || n < 0)
        return 0;
    if (touch_is_pad(s))
        return touch_pad_button(n);
    const Touch* t = touch_of(s);
    if (t && n < DESKTOP_BUTTONS && (t->buttons >> n & 1))
        return 1;
    if (!s->raw)
        return 0;
    if (s->controller)
        return n < DESKTOP_BUTTONS ? controller_button(s, desktop_buttons[n]) : 0;
    return SDL_JoystickGetButton(s->raw, n);
}

int sdl12_JoystickNumHats(SDL_Joystick* j)
{
    Slot* s = slot_of(j);
    if (!s || touch_is_pad(s))
        return 0;
    int n = !s->raw ? 0 : s->controller ? 1 : SDL_JoystickNumHats(s->raw);
    return touch_of(s) && n < 1 ? 1 : n;
}

static Uint8 device_hat(Slot* s, int n)
{
    if (!s->raw)
        return 0;
    if (!s->controller)
        return n < SDL_JoystickNumHats(s->raw) ? SDL_JoystickGetHat(s->raw, n) : 0;
    if (n != 0)
        return 0;
    Uint8 hat = 0;
    if (controller_button(s, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (controller_button(s, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (controller_button(s, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (controller_button(s, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    return hat;
}

Uint8 sdl12_JoystickGetHat(SDL_Joystick* j, int n)
{
    Slot* s = slot_of(j);
    if (!s)
        return 0;
    const Touch* t = touch_of(s);
    // A stick on the screen and a d-pad pointing two ways at once: the
    // d-pad wins, as it would alone.
    Uint8 hat = device_hat(s, n);
    return hat ? hat : t && n == 0 ? t->hat : 0;
}

int sdl12_JoystickNumAxes(SDL_Joystick* j)
{
    Slot* s = slot_of(j);
    if (!s || !s->raw)
        return 0;
    return s->controller ? DESKTOP_AXES : SDL_JoystickNumAxes(s->raw);
}

Sint16 sdl12_JoystickGetAxis(SDL_Joystick* j, int n)
{
    Slot* s = slot_of(j);
    if (!s || !s->raw || n < 0)
        return 0;
    if (s->controller)
        return n < DESKTOP_AXES ? SDL_GameControllerGetAxis(s->controller, desktop_axes[n]) : 0;
    return SDL_JoystickGetAxis(s->raw, n);
}
