// buttons.h -- the handheld pad's 19 button numbers and what the game calls them.
//
// The numbers are the pad driver's own; every other layer names a button
// through these constants. The desktop keys and gamepads are mapped onto
// the same numbers by the pad.
#pragma once

enum {
    BUTTON_UP = 0,           // stick contacts, clockwise from up ...
    BUTTON_UP_LEFT = 1,
    BUTTON_LEFT = 2,
    BUTTON_DOWN_LEFT = 3,
    BUTTON_DOWN = 4,
    BUTTON_DOWN_RIGHT = 5,
    BUTTON_RIGHT = 6,
    BUTTON_UP_RIGHT = 7,     // ... the eighth contact
    BUTTON_START = 8,        // ends a pause, skips a story
    BUTTON_BACK = 9,         // back to the menu; quits in the main menu
    BUTTON_HELP = 10,        // help labels on and off
    BUTTON_PAUSE = 11,
    BUTTON_A = 12,           // ends a pause, skips a story
    BUTTON_SELECT = 13,      // activates the selected menu item
    BUTTON_X = 14,           // ends a pause, skips a story
    BUTTON_Y = 15,           // ends a pause, skips a story
    BUTTON_VOLUME_UP = 16,
    BUTTON_VOLUME_DOWN = 17,
    BUTTON_STICK_CLICK = 18, // ends a pause, skips a story
    PAD_BUTTONS = 19,
};

// A desktop has more buttons than the pad; they are numbered from 19 up,
// and the numbers stay the same from run to run, so a key file can hold
// them. A keyboard key that the pad map leaves alone is button
// KEY_BUTTON_BASE + its SDL key code. The second to fifth joysticks each
// own a block of JOY_BUTTON_BLOCK numbers from JOY_BUTTON_BASE: first the
// eight directions of its hat or left stick, in the order of the pad's
// stick contacts (0 up, 2 left, 4 down, 6 right, the odd ones diagonal;
// a diagonal also presses its two neighbours), then its own buttons from
// JOY_FIRST_BUTTON on. The first joystick stays on the pad's 0 .. 18.
constexpr int KEY_BUTTON_BASE = PAD_BUTTONS;
constexpr int KEY_BUTTON_COUNT = 323;  // SDL 1.2's key codes, 0 .. 322
constexpr int JOY_BUTTON_BASE = 400;
constexpr int JOY_BUTTON_BLOCK = 40;
constexpr int JOY_FIRST_BUTTON = 8;
constexpr int JOY_BUTTONS_READ = JOY_BUTTON_BLOCK - JOY_FIRST_BUTTON;  // 32
constexpr int EXTRA_JOYSTICKS = 4;
// A key by its place on the keyboard, whatever the layout prints on it:
// POSITION_BUTTON_BASE + the scan code SDL reports for it (on X the key
// code: 25 is the key a US keyboard calls W, a French one Z). Such a key
// is down as a position and, under its layout's name, as a key above.
constexpr int POSITION_BUTTON_BASE = JOY_BUTTON_BASE + EXTRA_JOYSTICKS * JOY_BUTTON_BLOCK;  // 560
constexpr int POSITION_BUTTON_COUNT = 256;
constexpr int ALL_BUTTONS = POSITION_BUTTON_BASE + POSITION_BUTTON_COUNT;  // 816
static_assert(KEY_BUTTON_BASE + KEY_BUTTON_COUNT <= JOY_BUTTON_BASE, "key and joystick numbers overlap");
constexpr int position_button(int scancode) { return POSITION_BUTTON_BASE + scancode; }

// Button number of direction d (0 .. 7) or button b of the joystick with
// SDL index j (1 .. EXTRA_JOYSTICKS).
constexpr int joy_direction_button(int j, int d) { return JOY_BUTTON_BASE + (j - 1) * JOY_BUTTON_BLOCK + d; }
constexpr int joy_button(int j, int b) { return joy_direction_button(j, JOY_FIRST_BUTTON + b); }

// The buttons that end a pause and skip a story crawl or the intro.
constexpr int SKIP_BUTTON_COUNT = 9;
constexpr int skip_buttons[SKIP_BUTTON_COUNT] = {
    BUTTON_START, BUTTON_BACK, BUTTON_HELP, BUTTON_PAUSE,      BUTTON_A,
    BUTTON_SELECT, BUTTON_X,   BUTTON_Y,    BUTTON_STICK_CLICK,
};
