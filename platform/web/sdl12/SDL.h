// SDL.h -- the part of the SDL 1.2 API the game uses, on SDL2, for the
// browser build: the video mode and page flip, the 1.2 key codes and
// events, the window-manager calls and surface alpha. Everything else
// (surfaces, blits, colour keys, joysticks, WAV loading) is SDL2's own,
// whose API is the same. The native build never sees this file.
#pragma once

#include <SDL2/SDL.h>

// --- Surface flags of 1.2 ------------------------------------------------
// SDL2 ignores the flags of SDL_CreateRGBSurface; SDL_RLEACCEL keeps SDL2's
// value, which SDL_SetColorKey understands.
#undef SDL_SWSURFACE
#define SDL_SWSURFACE 0u
#define SDL_HWSURFACE 0x00000001u
#define SDL_SRCCOLORKEY 0x00001000u
#define SDL_SRCALPHA 0x00010000u
#define SDL_DOUBLEBUF 0x40000000u

// --- Key codes of 1.2 ----------------------------------------------------
// Printable keys are their lower-case ASCII code, as in SDL2; the others
// have the numbers SDL 1.2 gave them, which the key file records.
typedef int SDLKey12;
enum {
    SDL12K_KP0 = 256, SDL12K_KP1, SDL12K_KP2, SDL12K_KP3, SDL12K_KP4, SDL12K_KP5, SDL12K_KP6,
    SDL12K_KP7, SDL12K_KP8, SDL12K_KP9, SDL12K_KP_PERIOD, SDL12K_KP_DIVIDE,
    SDL12K_KP_MULTIPLY, SDL12K_KP_MINUS, SDL12K_KP_PLUS, SDL12K_KP_ENTER, SDL12K_KP_EQUALS,
    SDL12K_UP, SDL12K_DOWN, SDL12K_RIGHT, SDL12K_LEFT, SDL12K_INSERT, SDL12K_HOME, SDL12K_END,
    SDL12K_PAGEUP, SDL12K_PAGEDOWN,
    SDL12K_F1, SDL12K_F2, SDL12K_F3, SDL12K_F4, SDL12K_F5, SDL12K_F6, SDL12K_F7, SDL12K_F8,
    SDL12K_F9, SDL12K_F10, SDL12K_F11, SDL12K_F12, SDL12K_F13, SDL12K_F14, SDL12K_F15,
    SDL12K_NUMLOCK = 300, SDL12K_CAPSLOCK, SDL12K_SCROLLOCK, SDL12K_RSHIFT, SDL12K_LSHIFT,
    SDL12K_RCTRL, SDL12K_LCTRL, SDL12K_RALT, SDL12K_LALT, SDL12K_RMETA, SDL12K_LMETA,
    SDL12K_LSUPER, SDL12K_RSUPER, SDL12K_MODE, SDL12K_COMPOSE, SDL12K_HELP, SDL12K_PRINT,
    SDL12K_SYSREQ, SDL12K_BREAK, SDL12K_MENU, SDL12K_POWER, SDL12K_EURO, SDL12K_UNDO,
    SDL12K_LAST
};

// The 1.2 event: keys carry 1.2 codes; focus changes are active events.
enum { SDL12_ACTIVEEVENT = 0x7000 };
enum { SDL12_APPMOUSEFOCUS = 1, SDL12_APPINPUTFOCUS = 2, SDL12_APPACTIVE = 4 };
struct SDL12_keysym {
    Uint8 scancode;  // the key's place: the X key code (Linux's evdev code + 8), as on a desktop
    SDLKey12 sym;
    Uint16 mod;  // SDL2's KMOD_* bits, the same as 1.2's for shift, ctrl and alt
};
struct SDL12_KeyboardEvent {
    Uint32 type;
    SDL12_keysym keysym;
};
struct SDL12_ActiveEvent {
    Uint32 type;
    Uint8 gain, state;
};
union SDL12_Event {
    Uint32 type;
    SDL12_KeyboardEvent key;
    SDL12_ActiveEvent active;
};

struct SDL12_VideoInfo {
    int current_w, current_h;
};

// 1.2's event masks; only the quit request is ever looked for.
#define SDL12_QUITMASK (1u << 12)

extern "C++" {
int sdl12_PollEvent(SDL12_Event* ev);
int sdl12_PeepEvents(SDL12_Event* ev, int n, SDL_eventaction action, Uint32 mask);
Uint8* sdl12_GetKeyState(int* count);
const char* sdl12_GetKeyName(SDLKey12 key);
SDLKey12 sdl12_key_from_sdl2(SDL_Keycode key);

char* sdl12_VideoDriverName(char* name, int size);
SDL_Surface* sdl12_SetVideoMode(int w, int h, int bpp, Uint32 flags);
SDL_Surface* sdl12_GetVideoSurface();
const SDL12_VideoInfo* sdl12_GetVideoInfo();
int sdl12_Flip(SDL_Surface* s);
void sdl12_UpdateRect(SDL_Surface* s, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
SDL_Surface* sdl12_DisplayFormat(SDL_Surface* s);
int sdl12_SetAlpha(SDL_Surface* s, Uint32 flags, Uint8 alpha);
void sdl12_WM_SetCaption(const char* title, const char* icon);
void sdl12_WM_SetIcon(SDL_Surface* icon, Uint8* mask);
int sdl12_WM_ToggleFullScreen(SDL_Surface* s);
void sdl12_Quit();

int sdl12_NumJoysticks();
SDL_Joystick* sdl12_JoystickOpen(int index);
void sdl12_JoystickClose(SDL_Joystick* j);
void sdl12_JoystickUpdate();
int sdl12_JoystickNumButtons(SDL_Joystick* j);
Uint8 sdl12_JoystickGetButton(SDL_Joystick* j, int n);
int sdl12_JoystickNumHats(SDL_Joystick* j);
Uint8 sdl12_JoystickGetHat(SDL_Joystick* j, int n);
int sdl12_JoystickNumAxes(SDL_Joystick* j);
Sint16 sdl12_JoystickGetAxis(SDL_Joystick* j, int n);
}

// The game's code sees the 1.2 names; the web layer's own files define
// TUMBIX_SDL12_IMPL and keep SDL2's.
#ifndef TUMBIX_SDL12_IMPL
typedef SDLKey12 SDLKey;
#define SDL_Event SDL12_Event
#define SDL_VideoInfo SDL12_VideoInfo
#define SDL_ACTIVEEVENT SDL12_ACTIVEEVENT
#define SDL_APPINPUTFOCUS SDL12_APPINPUTFOCUS
#define SDL_PollEvent sdl12_PollEvent
#define SDL_PeepEvents sdl12_PeepEvents
#define SDL_QUITMASK SDL12_QUITMASK
#define SDL_GetKeyState sdl12_GetKeyState
#define SDL_GetKeyName sdl12_GetKeyName
#define SDL_VideoDriverName sdl12_VideoDriverName
#define SDL_SetVideoMode sdl12_SetVideoMode
#define SDL_GetVideoSurface sdl12_GetVideoSurface
#define SDL_GetVideoInfo sdl12_GetVideoInfo
#define SDL_Flip sdl12_Flip
#define SDL_UpdateRect sdl12_UpdateRect
#define SDL_DisplayFormat sdl12_DisplayFormat
#define SDL_SetAlpha sdl12_SetAlpha
#define SDL_WM_SetCaption sdl12_WM_SetCaption
#define SDL_WM_SetIcon sdl12_WM_SetIcon
#define SDL_WM_ToggleFullScreen sdl12_WM_ToggleFullScreen
#define SDL_Quit sdl12_Quit
#define SDL_NumJoysticks sdl12_NumJoysticks
#define SDL_JoystickOpen sdl12_JoystickOpen
#define SDL_JoystickClose sdl12_JoystickClose
#define SDL_JoystickUpdate sdl12_JoystickUpdate
#define SDL_JoystickNumButtons sdl12_JoystickNumButtons
#define SDL_JoystickGetButton sdl12_JoystickGetButton
#define SDL_JoystickNumHats sdl12_JoystickNumHats
#define SDL_JoystickGetHat sdl12_JoystickGetHat
#define SDL_JoystickNumAxes sdl12_JoystickNumAxes
#define SDL_JoystickGetAxis sdl12_JoystickGetAxis

#define SDLK_BACKSPACE 8
#define SDLK_TAB 9
#define SDLK_RETURN 13
#define SDLK_ESCAPE 27
#define SDLK_SPACE 32
#define SDLK_KP0 SDL12K_KP0
#define SDLK_KP1 SDL12K_KP1
#define SDLK_KP2 SDL12K_KP2
#define SDLK_KP3 SDL12K_KP3
#define SDLK_KP4 SDL12K_KP4
#define SDLK_KP5 SDL12K_KP5
#define SDLK_KP6 SDL12K_KP6
#define SDLK_KP7 SDL12K_KP7
#define SDLK_KP8 SDL12K_KP8
#define SDLK_KP9 SDL12K_KP9
#define SDLK_KP_MINUS SDL12K_KP_MINUS
#define SDLK_KP_PLUS SDL12K_KP_PLUS
#define SDLK_KP_ENTER SDL12K_KP_ENTER
#define SDLK_UP SDL12K_UP
#define SDLK_DOWN SDL12K_DOWN
#define SDLK_RIGHT SDL12K_RIGHT
#define SDLK_LEFT SDL12K_LEFT
#define SDLK_HOME SDL12K_HOME
#define SDLK_END SDL12K_END
#define SDLK_PAGEUP SDL12K_PAGEUP
#define SDLK_PAGEDOWN SDL12K_PAGEDOWN
#define SDLK_F11 SDL12K_F11
#define SDLK_LAST SDL12K_LAST
#endif
