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
// The page's touch controls are two more gamepads of this kind, laid over
// slots 0 and 1 (or-ed with whatever gamepad is there): a stick read as
// the hat and the buttons A, B, Y and Start. Slot 0 is the pad's own
// buttons (player 1 and the menus), slot 1 the second player's gamepad.
#define TUMBIX_SDL12_IMPL
#include <SDL.h>

#include <emscripten.h>

namespace {

constexpr int SLOTS = 5;

struct Slot {
    SDL_GameController* controller;
    SDL_Joystick* raw;
    SDL_JoystickID id;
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
    int n = !s->raw ? 0 : s->controller ? DESKTOP_BUTTONS : SDL_JoystickNumButtons(s->raw);
    return touch_of(s) && n < DESKTOP_BUTTONS ? DESKTOP_BUTTONS : n;
}

Uint8 sdl12_JoystickGetButton(SDL_Joystick* j, int n)
{
    Slot* s = slot_of(j);
    if (!s || n < 0)
        return 0;
    const Touch* t = touch_of(s);
    if (t && n < DESKTOP_BUTTONS && (t->buttons >> n & 1))
        return 1;
    if (!s->raw)
        return 0;
    if (s->controller)
        return n < DESKTOP_BUTTONS ? SDL_GameControllerGetButton(s->controller, desktop_buttons[n]) : 0;
    return SDL_JoystickGetButton(s->raw, n);
}

int sdl12_JoystickNumHats(SDL_Joystick* j)
{
    Slot* s = slot_of(j);
    if (!s)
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
    if (SDL_GameControllerGetButton(s->controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(s->controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(s->controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(s->controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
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
