// keyboard.cpp -- SDL2's keyboard and window events as the 1.2 events and
// key state the pad reads: 1.2 key codes (the numbers the key file holds),
// no key repeat, focus changes as active events, and 1.2's key names.
#define TUMBIX_SDL12_IMPL
#include <SDL.h>

#include <cstdio>
#include <cstring>

// SDL2's own table from Linux's key codes to its scancodes, from its
// source (tools/web_sdl2.sh puts that on the include path).
#include "events/scancodes_linux.h"

namespace {

// One pairing of an SDL2 keycode with its 1.2 number, searched from front to back by
// sdl12_key_from_sdl2.
struct KeyPair {
    SDL_Keycode sdl2;
    SDLKey12 sdl12;
};

// Every key of SDL2 beyond ASCII that had a 1.2 code.
const KeyPair key_pairs[] = {
    {SDLK_KP_0, SDL12K_KP0}, {SDLK_KP_1, SDL12K_KP1}, {SDLK_KP_2, SDL12K_KP2},
    {SDLK_KP_3, SDL12K_KP3}, {SDLK_KP_4, SDL12K_KP4}, {SDLK_KP_5, SDL12K_KP5},
    {SDLK_KP_6, SDL12K_KP6}, {SDLK_KP_7, SDL12K_KP7}, {SDLK_KP_8, SDL12K_KP8},
    {SDLK_KP_9, SDL12K_KP9}, {SDLK_KP_PERIOD, SDL12K_KP_PERIOD},
    {SDLK_KP_DIVIDE, SDL12K_KP_DIVIDE}, {SDLK_KP_MULTIPLY, SDL12K_KP_MULTIPLY},
    {SDLK_KP_MINUS, SDL12K_KP_MINUS}, {SDLK_KP_PLUS, SDL12K_KP_PLUS},
    {SDLK_KP_ENTER, SDL12K_KP_ENTER}, {SDLK_KP_EQUALS, SDL12K_KP_EQUALS},
    {SDLK_UP, SDL12K_UP}, {SDLK_DOWN, SDL12K_DOWN}, {SDLK_RIGHT, SDL12K_RIGHT},
    {SDLK_LEFT, SDL12K_LEFT}, {SDLK_INSERT, SDL12K_INSERT}, {SDLK_HOME, SDL12K_HOME},
    {SDLK_END, SDL12K_END}, {SDLK_PAGEUP, SDL12K_PAGEUP}, {SDLK_PAGEDOWN, SDL12K_PAGEDOWN},
    {SDLK_F1, SDL12K_F1}, {SDLK_F2, SDL12K_F2}, {SDLK_F3, SDL12K_F3}, {SDLK_F4, SDL12K_F4},
    {SDLK_F5, SDL12K_F5}, {SDLK_F6, SDL12K_F6}, {SDLK_F7, SDL12K_F7}, {SDLK_F8, SDL12K_F8},
    {SDLK_F9, SDL12K_F9}, {SDLK_F10, SDL12K_F10}, {SDLK_F11, SDL12K_F11},
    {SDLK_F12, SDL12K_F12}, {SDLK_F13, SDL12K_F13}, {SDLK_F14, SDL12K_F14},
    {SDLK_F15, SDL12K_F15}, {SDLK_NUMLOCKCLEAR, SDL12K_NUMLOCK},
    {SDLK_CAPSLOCK, SDL12K_CAPSLOCK}, {SDLK_SCROLLLOCK, SDL12K_SCROLLOCK},
    {SDLK_RSHIFT, SDL12K_RSHIFT}, {SDLK_LSHIFT, SDL12K_LSHIFT}, {SDLK_RCTRL, SDL12K_RCTRL},
    {SDLK_LCTRL, SDL12K_LCTRL}, {SDLK_RALT, SDL12K_RALT}, {SDLK_LALT, SDL12K_LALT},
    {SDLK_RGUI, SDL12K_RSUPER}, {SDLK_LGUI, SDL12K_LSUPER}, {SDLK_MODE, SDL12K_MODE},
    {SDLK_APPLICATION, SDL12K_COMPOSE}, {SDLK_HELP, SDL12K_HELP},
    {SDLK_PRINTSCREEN, SDL12K_PRINT}, {SDLK_SYSREQ, SDL12K_SYSREQ},
    {SDLK_PAUSE, SDL12K_BREAK}, {SDLK_MENU, SDL12K_MENU}, {SDLK_POWER, SDL12K_POWER},
    {SDLK_UNDO, SDL12K_UNDO},
};

// 1.2's names of the keys that are not a printable character.
struct KeyName {
    SDLKey12 key;
    const char* name;
};
// Keypad digits and F1 to F15 are absent because sdl12_GetKeyName builds those names from the
// number. Space and delete are listed because they fall outside its printable range of 33 to 126.
const KeyName key_names[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"},
    {27, "escape"}, {32, "space"}, {127, "delete"},
    {SDL12K_KP_PERIOD, "[.]"}, {SDL12K_KP_DIVIDE, "[/]"}, {SDL12K_KP_MULTIPLY, "[*]"},
    {SDL12K_KP_MINUS, "[-]"}, {SDL12K_KP_PLUS, "[+]"}, {SDL12K_KP_ENTER, "enter"},
    {SDL12K_KP_EQUALS, "equals"}, {SDL12K_UP, "up"}, {SDL12K_DOWN, "down"},
    {SDL12K_RIGHT, "right"}, {SDL12K_LEFT, "left"}, {SDL12K_INSERT, "insert"},
    {SDL12K_HOME, "home"}, {SDL12K_END, "end"}, {SDL12K_PAGEUP, "page up"},
    {SDL12K_PAGEDOWN, "page down"}, {SDL12K_NUMLOCK, "numlock"},
    {SDL12K_CAPSLOCK, "caps lock"}, {SDL12K_SCROLLOCK, "scroll lock"},
    {SDL12K_RSHIFT, "right shift"}, {SDL12K_LSHIFT, "left shift"},
    {SDL12K_RCTRL, "right ctrl"}, {SDL12K_LCTRL, "left ctrl"}, {SDL12K_RALT, "right alt"},
    {SDL12K_LALT, "left alt"}, {SDL12K_RMETA, "right meta"}, {SDL12K_LMETA, "left meta"},
    {SDL12K_LSUPER, "left super"}, {SDL12K_RSUPER, "right super"}, {SDL12K_MODE, "alt gr"},
    {SDL12K_COMPOSE, "compose"}, {SDL12K_HELP, "help"}, {SDL12K_PRINT, "print screen"},
    {SDL12K_SYSREQ, "sys req"}, {SDL12K_BREAK, "break"}, {SDL12K_MENU, "menu"},
    {SDL12K_POWER, "power"}, {SDL12K_EURO, "euro"}, {SDL12K_UNDO, "undo"},
};

// Indexed by 1.2 key code, not by scancode. sdl12_GetKeyState rebuilds it on each call and hands
// out this same array.
Uint8 key_state[SDL12K_LAST];

// A key's place as the desktop game names it: the X key code, which is
// Linux's key code + 8 (0 for a key the table does not know).
Uint8 x11_keycode(SDL_Scancode sc)
{
    // Reverse of SDL2's table, indexed by scancode and filled on the first call. Entries left at 0
    // mean that no key code is known.
    static Uint8 codes[SDL_NUM_SCANCODES];
    static bool made = false;
    if (!made) {
        made = true;
        const int n = (int)(sizeof linux_scancode_table / sizeof linux_scancode_table[0]);
        // Walks downwards so that when several Linux codes share a scancode, the lowest one is
        // written last and wins.
        for (int linux_code = n - 1; linux_code >= 0; linux_code--) {
            SDL_Scancode s = linux_scancode_table[linux_code];
            // The result must fit a Uint8, so Linux codes above 247 are left out. Linux code 30,
            // the A key, is stored as 38.
            if (s != SDL_SCANCODE_UNKNOWN && linux_code + 8 < 256)
                codes[s] = (Uint8)(linux_code + 8);
        }
    }
    return sc >= 0 && sc < SDL_NUM_SCANCODES ? codes[sc] : 0;
}

}  // namespace

// Translates a keycode in two steps: ASCII codes keep their value, and the rest are looked up in
// key_pairs. A result of 0 means that 1.2 has no code for the key here, which callers must check
// for.
SDLKey12 sdl12_key_from_sdl2(SDL_Keycode key)
{
    // Capitals fold to lower case because 1.2 codes name the key and not the character: 'A' (65)
    // becomes 97. Backspace, tab, return, escape and delete also pass through here, as both
    // versions use their ASCII codes.
    if (key > 0 && key < 128)
        return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    for (const KeyPair& p : key_pairs)
        if (p.sdl2 == key)
            return p.sdl12;
    return 0;
}

// Takes events off SDL2's queue until one has a 1.2 form, fills ev and returns 1. Events without
// such a form are consumed and dropped on the way. A return of 0 means the queue ran dry, and ev
// is then untouched.
int sdl12_PollEvent(SDL12_Event* ev)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            ev->type = SDL_QUIT;
            return 1;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The break leaves only the switch, so the loop goes on to the next queued event and a
            // held key yields a single key-down.
            if (e.key.repeat)
                break;
            SDLKey12 k = sdl12_key_from_sdl2(e.key.keysym.sym);
            Uint8 place = x11_keycode(e.key.keysym.scancode);
            // A key is dropped only when both its code and its place are unknown. A key that types
            // é (233) has no 1.2 code, yet it is still delivered with sym 0 and its place, so it
            // can be told apart by scancode.
            if (!k && !place)
                break;
            ev->key.type = e.type;
            ev->key.keysym.sym = k;
            ev->key.keysym.scancode = place;
            ev->key.keysym.mod = e.key.keysym.mod;
            return 1;
        }
        case SDL_WINDOWEVENT:
            // Only keyboard focus is passed on; other window events, such as resizes, are
            // swallowed. Gain is 1 when focus arrives and 0 when it leaves.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ev->active.type = SDL12_ACTIVEEVENT;
                ev->active.state = SDL12_APPINPUTFOCUS;
                ev->active.gain = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                return 1;
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

// Looks at (or takes) queued quit requests, the one kind the game asks for.
int sdl12_PeepEvents(SDL12_Event* ev, int n, SDL_eventaction action, Uint32 mask)
{
    // Anything but a look for quit requests finds nothing, and adding events is not supported.
    if (!(mask & SDL12_QUITMASK) || n <= 0 || action == SDL_ADDEVENT)
        return 0;
    SDL_Event e;
    // At most one event is handled whatever n is, so the result is 0 or 1, or negative if SDL2
    // reports an error. The action decides whether the request stays queued (SDL_PEEKEVENT) or is
    // removed (SDL_GETEVENT).
    int got = SDL_PeepEvents(&e, 1, action, SDL_QUIT, SDL_QUIT);
    if (got > 0 && ev)
        ev->type = SDL_QUIT;
    return got;
}

// Builds a 1.2-style snapshot from SDL2's scancode array. The returned array belongs to this file:
// callers must not free it, and the next call overwrites it.
Uint8* sdl12_GetKeyState(int* count)
{
    int n = 0;
    const Uint8* down = SDL_GetKeyboardState(&n);
    memset(key_state, 0, sizeof key_state);
    for (int sc = 0; sc < n; sc++)
        if (down[sc]) {
            // Goes through the current layout, so the index is the key's meaning and not its
            // place. Keys without a 1.2 code give 0 and are skipped, which keeps slot 0 clear.
            SDLKey12 k = sdl12_key_from_sdl2(SDL_GetKeyFromScancode((SDL_Scancode)sc));
            if (k > 0 && k < SDL12K_LAST)
                key_state[k] = 1;
        }
    if (count)
        *count = SDL12K_LAST;
    return key_state;
}

// Looks in the table first, then builds names for the regular ranges. Built names share one static
// buffer, so a caller that needs two at once must copy the first before asking again.
const char* sdl12_GetKeyName(SDLKey12 key)
{
    static char name[16];
    for (const KeyName& k : key_names)
        if (k.key == key)
            return k.name;
    if (key > 32 && key < 127) {
        snprintf(name, sizeof name, "%c", (char)key);
        return name;
    }
    // Code 263 is seven past SDL12K_KP0 (256) and gives "[7]".
    if (key >= SDL12K_KP0 && key <= SDL12K_KP9) {
        snprintf(name, sizeof name, "[%d]", key - SDL12K_KP0);
        return name;
    }
    // The added 1 makes names start at f1: code 292 is ten past SDL12K_F1 (282) and gives "f11".
    if (key >= SDL12K_F1 && key <= SDL12K_F15) {
        snprintf(name, sizeof name, "f%d", key - SDL12K_F1 + 1);
        return name;
    }
    return "unknown key";
}
