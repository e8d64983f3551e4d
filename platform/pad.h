// pad.h -- the button pad: the handheld's 19 numbered buttons, read from
// joystick 0 and or-ed with the desktop keys mapped onto the same numbers,
// and the desktop's further keys and joysticks as buttons from 19 up.
//
// The game asks only pad_update() and pad_button(n). Tests and the
// headless simulator press buttons through pad_force() (platform_seams.h). A request to
// close the window is only noted here; the front end decides what it means.
#pragma once

#include "buttons.h"

void pad_open();    // opens joystick 0 (if any); joystick events off
void pad_close();
void pad_update();  // refresh the joystick and keyboard state, pump events
int pad_button(int n);  // 1 while button n (0 .. ALL_BUTTONS - 1) is down
// 1 once the window was asked to close (or SIGINT/SIGTERM/SIGHUP arrived);
// the request stays until pad_release_all.
int pad_quit_requested();
// 1 when a close request or a stop signal is waiting, without reading any
// button or taking any event but peeking: for the waits that do not poll
// the pad (a fade, the level-start pause), so they end at once.
int pad_quit_pending();
// Start-up, before anything is written: SIGPIPE ignored, SIGHUP taken as
// a close request like SIGTERM.
void pad_catch_signals();

// The mappings themselves, apart from the devices, so they can be tested.
// keys is indexed by SDL key code; out receives 1 for every button pressed.
struct GamepadState {
    int buttons;                     // buttons the device reports
    unsigned char down[JOY_BUTTONS_READ];  // state of its first buttons
    int hat;                         // SDL_HAT_* bits of hat 0
    int axes;                        // axes the device reports
    int axis_x, axis_y;              // left stick, -32768 .. 32767
};
void pad_map_keys(const unsigned char* keys, unsigned char* out);
void pad_map_gamepad(const GamepadState& g, unsigned char* out);
// The same for the buttons from 19 up; out holds ALL_BUTTONS entries.
// keys holds KEY_BUTTON_COUNT entries; j is the SDL joystick index, 1 .. 4.
void pad_map_extra_keys(const unsigned char* keys, unsigned char* out);
void pad_map_extra_joystick(const GamepadState& g, int j, unsigned char* out);
// A short upper-case name of button n for the screen ("UP", "W", "PAD2 B3");
// a key by position is named as the keyboard layout prints it.
void pad_button_name(int n, char* out, int size);
// Keys by position: down[k] is 1 while the key of scan code k is held.
void pad_map_positions(const unsigned char* down, unsigned char* out);

// Typed text, for the screens that take an address or a name: while on,
// every key press that types a printable character (as the keyboard
// layout types it; keypad keys, which steer, excluded) is kept, up to 32
// between two reads. pad_typed takes them: their count, NUL-terminated.
void pad_typing(int on);
int pad_typed(char* out, int size);

// Demos and network play: once a filter is set, every pad_update hands it
// the buttons read here (ALL_BUTTONS entries, 1 when down) and the game
// sees what it writes to seen instead. Null: the game sees the buttons.
void pad_set_filter(void (*filter)(const unsigned char* local, unsigned char* seen));
// Asks the game to end as a window close does (a demo that has ended).
void pad_request_quit();
